// The dialog service on GTK: native file choosers and message boxes, all
// non-blocking; answers arrive through the event loop.
#pragma once

#include <gtk/gtk.h>

#include "dialog_folders.hpp"
#include "dialog_service.hpp"

namespace korvel::host {

class GtkDialogService final : public DialogService {
 public:
  explicit GtkDialogService(GtkWindow* parent);

  void open(const OpenDialogRequest& request, PathCallback done) override;
  void save(const SaveDialogRequest& request, PathCallback done) override;
  void message(const std::string& title, const std::string& text) override;
  void confirm(const std::string& title, const std::string& text, bool yes_no, AnswerCallback done) override;

 private:
  void show(GtkFileChooserNative* chooser, PathCallback done);

  GtkWindow* parent_;
  DialogFolders folders_;
};

// A glob matching the extension in any letter case ("json" -> "*.[jJ][sS][oO][nN]").
std::string caseInsensitiveGlob(const std::string& extension);

}  // namespace korvel::host
