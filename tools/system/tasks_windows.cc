// The Task Scheduler of Windows, through its COM interface (Task Scheduler
// 2.0: ITaskService, taskschd.h): the running user's tasks in the top
// folder, each registered from its XML definition with the user's own
// logon (TASK_LOGON_INTERACTIVE_TOKEN), which needs no password and no
// administrator.  Every call connects anew and lets go before it returns.
#include <windows.h>
#include <oleauto.h>
#include <taskschd.h>

#include <cstdio>

#include "system/real_system.h"
#include "system/wide_names.h"

namespace talven::tools {

namespace {

// The system's words for `result`, or its number.
std::string words_of(HRESULT result) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words = length > 0 ? utf8_name(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  char number[32];
  std::snprintf(number, sizeof number, "0x%08lx", static_cast<unsigned long>(result));
  return words.empty() ? std::string("error ") + number : words + " (" + number + ")";
}

// A BSTR that frees itself.
class Text {
 public:
  explicit Text(const std::string& utf8) : text_(SysAllocString(wide_name(utf8).c_str())) {}
  ~Text() { SysFreeString(text_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  BSTR get() const { return text_; }

 private:
  BSTR text_;
};

// An interface pointer that releases itself.
template <typename T>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (p_ != nullptr) p_->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T** out() { return &p_; }
  T* operator->() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM set up on this thread while it lives.
class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  // "" when COM can be used: set up now (S_OK), or once more (S_FALSE), or
  // set up otherwise before (RPC_E_CHANGED_MODE), which works too.
  std::string failed() const {
    return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE
               ? std::string()
               : "cannot start COM: " + words_of(result_);
  }

 private:
  HRESULT result_;
};

// The scheduler's top folder, connected for the running user, while it
// lives.  Its members go in the reverse order: the interfaces before COM.
class TopFolder {
 public:
  TopFolder() {
    failed_ = com_.failed();
    if (!failed_.empty()) return;
    HRESULT result = CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_ITaskService, reinterpret_cast<void**>(service_.out()));
    if (FAILED(result)) {
      failed_ = "cannot reach the Task Scheduler: " + words_of(result);
      return;
    }
    VARIANT none;
    VariantInit(&none);
    result = service_->Connect(none, none, none, none);
    if (SUCCEEDED(result)) {
      const Text top("\\");
      result = service_->GetFolder(top.get(), folder_.out());
    }
    if (FAILED(result)) failed_ = "cannot connect to the Task Scheduler: " + words_of(result);
  }
  TopFolder(const TopFolder&) = delete;
  TopFolder& operator=(const TopFolder&) = delete;

  // "" when connected; else why not.
  const std::string& failed() const { return failed_; }
  ITaskFolder* operator->() const { return folder_.operator->(); }

 private:
  ComScope com_;
  std::string failed_;
  Held<ITaskService> service_;
  Held<ITaskFolder> folder_;
};

bool is_not_found(HRESULT result) {
  return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

}  // namespace

bool RealSystem::has_task_scheduler() { return true; }

bool RealSystem::register_task(const std::string& name, const std::string& definition,
                               std::string* error) {
  TopFolder folder;
  if (!folder.failed().empty()) {
    *error = folder.failed();
    return false;
  }
  const Text path(name);
  const Text xml(definition);
  VARIANT none;
  VariantInit(&none);
  Held<IRegisteredTask> registered;
  const HRESULT result =
      folder->RegisterTask(path.get(), xml.get(), TASK_CREATE_OR_UPDATE, none, none,
                           TASK_LOGON_INTERACTIVE_TOKEN, none, registered.out());
  if (SUCCEEDED(result)) return true;
  *error = "the Task Scheduler did not register the task " + name + ": " + words_of(result);
  return false;
}

std::optional<bool> RealSystem::task_registered(const std::string& name, std::string* error) {
  TopFolder folder;
  if (!folder.failed().empty()) {
    *error = folder.failed();
    return std::nullopt;
  }
  const Text path(name);
  Held<IRegisteredTask> task;
  const HRESULT result = folder->GetTask(path.get(), task.out());
  if (SUCCEEDED(result)) return true;
  if (is_not_found(result)) return false;
  *error = "cannot ask the Task Scheduler for the task " + name + ": " + words_of(result);
  return std::nullopt;
}

bool RealSystem::delete_task(const std::string& name, bool* deleted, std::string* error) {
  *deleted = false;
  TopFolder folder;
  if (!folder.failed().empty()) {
    *error = folder.failed();
    return false;
  }
  const Text path(name);
  const HRESULT result = folder->DeleteTask(path.get(), 0);
  if (SUCCEEDED(result)) {
    *deleted = true;
    return true;
  }
  if (is_not_found(result)) return true;
  *error = "the Task Scheduler did not delete the task " + name + ": " + words_of(result);
  return false;
}

}  // namespace talven::tools
