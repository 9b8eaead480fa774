// The page's downloads (CSV tables, PDF reports, PNG images in the browser
// road) as a browser would give them: each asks where to save in a native
// save dialog, and the file is written through the file service, like any
// other save (scoped to the picked path, atomic, refusing links). WebKit
// itself writes only into a private folder of ours, from which the bytes
// are taken; a cancelled dialog cancels the download without a word.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <unordered_map>

#include "dialog_service.hpp"
#include "file_service.hpp"

namespace korvel::host {

class DownloadSaver {
 public:
  DownloadSaver(FileService& files, DialogService& dialogs) : files_(files), dialogs_(dialogs) {}
  ~DownloadSaver();
  DownloadSaver(const DownloadSaver&) = delete;
  DownloadSaver& operator=(const DownloadSaver&) = delete;

  void attach(WebKitWebContext* context);

 private:
  struct Pending {
    std::string picked;            // where the user wants the file
    std::filesystem::path folder;  // our private folder WebKit writes into
    bool failed = false;
  };

  static void onStarted(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer self);
  static void onFailed(WebKitDownload* download, GError* error, gpointer self);
  static void onFinished(WebKitDownload* download, gpointer self);

  void picked(WebKitDownload* download, const std::string& path);
  void finish(WebKitDownload* download);

  FileService& files_;
  DialogService& dialogs_;
  WebKitWebContext* context_ = nullptr;
  gulong started_handler_ = 0;
  std::unordered_map<WebKitDownload*, Pending> pending_;
};

// The file dialog's filter for a suggested name: its extension, or none.
std::vector<DialogFilter> filtersForDownload(std::string_view suggested_name);

// The save dialog's title for a download: what it saves, as the page's
// buttons name it ("Export CSV", "Export PDF"), or "Save" and the name.
std::string downloadDialogTitle(std::string_view suggested_name);

}  // namespace korvel::host
