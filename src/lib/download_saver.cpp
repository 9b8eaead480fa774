#include "download_saver.hpp"

#include <cstdlib>
#include <exception>
#include <memory>
#include <system_error>

#include "safe_open.hpp"

namespace korvel::host {

namespace fs = std::filesystem;

namespace {

fs::path makePrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      (base && base[0] == '/' ? std::string(base) : std::string("/tmp")) + "/korvel-download-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

void removePrivateFolder(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

constexpr const char* kSaveFailedTitle = "Save failed";

}  // namespace

std::vector<DialogFilter> filtersForDownload(std::string_view suggested_name) {
  const auto dot = suggested_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == suggested_name.size()) return {};
  std::string extension(suggested_name.substr(dot + 1));
  std::string label = extension;
  for (char& c : label) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {DialogFilter{label, {extension}}};
}

std::string downloadDialogTitle(std::string_view suggested_name) {
  const auto filters = filtersForDownload(suggested_name);
  if (filters.empty()) return "Save " + std::string(suggested_name);
  return "Export " + filters.front().name;
}

DownloadSaver::~DownloadSaver() {
  if (context_ != nullptr) {
    g_signal_handler_disconnect(context_, started_handler_);
    g_object_unref(context_);
  }
  for (auto& [download, pending] : pending_) {
    g_signal_handlers_disconnect_by_data(download, this);
    removePrivateFolder(pending.folder);
    g_object_unref(download);
  }
}

void DownloadSaver::attach(WebKitWebContext* context) {
  context_ = WEBKIT_WEB_CONTEXT(g_object_ref(context));
  started_handler_ = g_signal_connect(context, "download-started", G_CALLBACK(onStarted), this);
}

void DownloadSaver::onStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  // Kept until it has finished: the dialog may answer after WebKit let go.
  g_object_ref(download);
  static_cast<DownloadSaver*>(self)->pending_[download] = Pending{};
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), self);
  g_signal_connect(download, "failed", G_CALLBACK(onFailed), self);
  g_signal_connect(download, "finished", G_CALLBACK(onFinished), self);
}

gboolean DownloadSaver::onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* self = static_cast<DownloadSaver*>(data);
  const std::string name = suggested != nullptr && suggested[0] != '\0' ? suggested : "download";
  SaveDialogRequest request{downloadDialogTitle(name), name, filtersForDownload(name)};
  // The answer may come later; WebKit waits for the destination or a cancel.
  self->dialogs_.save(request, [self, download](std::optional<std::string> path) {
    if (!self->pending_.contains(download)) return;
    if (!path) {
      webkit_download_cancel(download);
      return;
    }
    self->picked(download, *path);
  });
  return TRUE;
}

void DownloadSaver::picked(WebKitDownload* download, const std::string& path) {
  Pending& pending = pending_[download];
  files_.allowWrite(path);
  pending.picked = path;
  pending.folder = makePrivateFolder();
  if (pending.folder.empty()) {
    pending.failed = true;
    dialogs_.message(kSaveFailedTitle, "failed to write " + path + ": no temporary folder could be made");
    webkit_download_cancel(download);
    return;
  }
  gchar* uri = g_filename_to_uri((pending.folder / "download").c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
}

void DownloadSaver::onFailed(WebKitDownload* download, GError* error, gpointer data) {
  auto* self = static_cast<DownloadSaver*>(data);
  const auto it = self->pending_.find(download);
  if (it == self->pending_.end()) return;
  const bool cancelled = error != nullptr && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR,
                                                             WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  if (!it->second.failed && !cancelled && !it->second.picked.empty()) {
    self->dialogs_.message(kSaveFailedTitle, "failed to write " + it->second.picked + ": " +
                                                 (error != nullptr ? error->message : "the download failed"));
  }
  it->second.failed = true;
}

void DownloadSaver::onFinished(WebKitDownload* download, gpointer data) {
  // Nothing may leave a toolkit callback: a failure is said, not thrown.
  auto* self = static_cast<DownloadSaver*>(data);
  try {
    self->finish(download);
  } catch (const std::exception& error) {
    self->dialogs_.message(kSaveFailedTitle, std::string("failed to save the download: ") + error.what());
  }
}

void DownloadSaver::finish(WebKitDownload* download) {
  const auto it = pending_.find(download);
  if (it == pending_.end()) return;
  const Pending pending = it->second;
  pending_.erase(it);
  g_signal_handlers_disconnect_by_data(download, this);
  g_object_unref(download);
  // The private folder goes whatever happens below.
  const std::unique_ptr<const fs::path, void (*)(const fs::path*)> cleanup(
      &pending.folder, [](const fs::path* folder) { removePrivateFolder(*folder); });

  if (!pending.failed && !pending.picked.empty()) {
    OpenedFile received = openRegularForReading(pending.folder / "download", pending.picked);
    std::string bytes, error;
    if (!received.fd) {
      error = received.error;
    } else if (!readWhole(received, bytes, error)) {
      error = "failed to read the download: " + error;
    } else {
      const FileResult written = files_.writeFile(pending.picked, bytes);
      if (!written.ok) error = written.error;
    }
    if (!error.empty()) dialogs_.message(kSaveFailedTitle, error);
  }
}

}  // namespace korvel::host
