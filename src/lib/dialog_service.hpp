// Native dialogs for the page. Every call answers through its callback, which
// may run later from the event loop; the page's promise waits for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel::host {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenDialogRequest {
  std::string title;
  std::vector<DialogFilter> filters;
};

struct SaveDialogRequest {
  std::string title;
  std::string default_path;  // a file name, or a path whose folder opens first
  std::vector<DialogFilter> filters;
};

using PathCallback = std::function<void(std::optional<std::string> picked)>;
using AnswerCallback = std::function<void(bool yes)>;

class DialogService {
 public:
  virtual ~DialogService() = default;
  // The picked absolute path, or nothing when cancelled.
  virtual void open(const OpenDialogRequest& request, PathCallback done) = 0;
  virtual void save(const SaveDialogRequest& request, PathCallback done) = 0;
  // Shows a message box and returns at once; the box closes on its own button.
  virtual void message(const std::string& title, const std::string& text) = 0;
  // OK/Cancel (or Yes/No when `yes_no`): true for OK/Yes.
  virtual void confirm(const std::string& title, const std::string& text, bool yes_no,
                       AnswerCallback done) = 0;
};

}  // namespace korvel::host
