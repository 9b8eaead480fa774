/*
 * Shows GTK file choosers and message boxes without blocking: each call builds a dialog, connects
 * a response handler and returns, and the answer reaches the caller's callback later from the
 * event loop. The callback is moved to the heap and passed as signal data, and the handler takes
 * it back into a unique_ptr, so it is deleted right after it runs. File choosers go through show,
 * which wraps the callback so that a picked path also updates the remembered folder where the next
 * open or save starts.
 */
#include "gtk_dialogs.hpp"

#include <cctype>
#include <memory>

#include "app_config.hpp"
#include "utf8.hpp"

namespace korvel::host {

namespace {

// Each request filter becomes one GTK filter with one case-insensitive pattern per extension, so
// "JSON" and "json" files both appear under it.
void addFilters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, displayableText(filter.name).c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, caseInsensitiveGlob(extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
}

// Only an accepted answer that carries a file name yields a path; cancelling or closing the
// chooser gives nothing. The name is copied into the string before g_free releases it.
void onChooserResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PathCallback> done(static_cast<PathCallback*>(data));
  std::optional<std::string> picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      picked = name;
      g_free(name);
    }
  }
  g_object_unref(dialog);
  (*done)(std::move(picked));
}

// The texts come from the page; shown whole, whatever they hold.
std::string orDefault(const std::string& title, std::string_view fallback) {
  // An empty title falls back, so an open request with title "" is shown as "Open".
  return displayableText(title.empty() ? std::string(fallback) : title);
}

// Any response, including closing the window, only destroys the box; nothing is reported back.
void onMessageResponse(GtkDialog* dialog, gint, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// OK and Yes count as agreement; Cancel, No and closing the box all answer false. The box is
// destroyed before the callback runs.
void onConfirmResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<AnswerCallback> done(static_cast<AnswerCallback*>(data));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*done)(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
}

// Builds a modal box over the parent but does not show it; callers connect their handler first. An
// empty title gives the product name from the app configuration.
GtkWidget* messageBox(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons,
                      const std::string& title, const std::string& text) {
  // The text is passed as an argument, never as a format, so it shows as given.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type, buttons, "%s",
                                             displayableText(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), orDefault(title, appConfig().product_name).c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  return dialog;
}

}  // namespace

// Each letter becomes a bracket holding both of its cases, and each glob-special character is put
// alone in a bracket; other bytes pass unchanged. For example, "tar.gz" gives
// "*.[tT][aA][rR].[gG][zZ]".
std::string caseInsensitiveGlob(const std::string& extension) {
  std::string glob = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      glob += '[';
      glob += static_cast<char>(std::tolower(u));
      glob += static_cast<char>(std::toupper(u));
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

// The remembered folder starts at the user's home directory.
GtkDialogService::GtkDialogService(GtkWindow* parent) : parent_(parent), folders_(g_get_home_dir()) {}

// The wrapper captures this, so the service must outlive every chooser that is still open.
void GtkDialogService::show(GtkFileChooserNative* chooser, PathCallback done) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  // The next dialog opens where this one's answer lies.
  PathCallback remembering = [this, done = std::move(done)](std::optional<std::string> picked) {
    if (picked) folders_.picked(*picked);
    done(std::move(picked));
  };
  g_signal_connect(chooser, "response", G_CALLBACK(onChooserResponse),
                   new PathCallback(std::move(remembering)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void GtkDialogService::open(const OpenDialogRequest& request, PathCallback done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      orDefault(request.title, "Open").c_str(), parent_, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  addFilters(file_chooser, request.filters);
  // Open always starts in the remembered folder: the home directory at first, and later wherever
  // the last file was picked.
  gtk_file_chooser_set_current_folder(file_chooser, folders_.startFolder().c_str());
  show(chooser, std::move(done));
}

void GtkDialogService::save(const SaveDialogRequest& request, PathCallback done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      orDefault(request.title, "Save").c_str(), parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(chooser);
  // GTK asks the user before an existing file is accepted for overwriting.
  gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
  addFilters(file_chooser, request.filters);
  // A default path with a folder of its own opens there; a bare name opens
  // where the last file was picked.
  const DefaultPath proposed = splitDefaultPath(request.default_path);
  // A proposed folder that is not absolute, as with a bare name, is replaced by the remembered
  // folder.
  const auto folder = proposed.folder.is_absolute() ? proposed.folder : folders_.startFolder();
  gtk_file_chooser_set_current_folder(file_chooser, folder.c_str());
  // An empty proposed name leaves the name field as GTK sets it.
  if (!proposed.name.empty()) gtk_file_chooser_set_current_name(file_chooser, proposed.name.c_str());
  show(chooser, std::move(done));
}

void GtkDialogService::message(const std::string& title, const std::string& text) {
  GtkWidget* dialog = messageBox(parent_, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, title, text);
  g_signal_connect(dialog, "response", G_CALLBACK(onMessageResponse), nullptr);
  gtk_widget_show(dialog);
}

void GtkDialogService::confirm(const std::string& title, const std::string& text, bool yes_no,
                               AnswerCallback done) {
  // yes_no only chooses Yes/No buttons over OK/Cancel; the answer is the same bool either way.
  GtkWidget* dialog = messageBox(parent_, GTK_MESSAGE_QUESTION,
                                 yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK_CANCEL, title, text);
  g_signal_connect(dialog, "response", G_CALLBACK(onConfirmResponse), new AnswerCallback(std::move(done)));
  gtk_widget_show(dialog);
}

}  // namespace korvel::host
