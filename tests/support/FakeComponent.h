#pragma once
// What the component fakes share: a log of the members called, in order, and a switch that makes
// them fail the way a real component's call can.
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/components/Component.h"

namespace lecture {

class TFakeComponent {
 public:
  virtual ~TFakeComponent() {
    if (OnFree) OnFree();
  }

  // Each call as "Member" or "Member=value", for example "Play", "URL=movie.mkv",
  // "CurrentPosition=12.5".
  std::vector<std::string> Calls;
  // When not empty, every call that the component could refuse throws EComponentError with it.
  std::string Error;
  THostWindow Parent = nullptr;
  bool Visible = true;
  // Called from the destructor (the fake factory forgets its fakes this way).
  std::function<void()> OnFree;

  void ClearCalls() { Calls.clear(); }
  bool Called(const std::string& Call) const {
    for (const auto& c : Calls)
      if (c == Call) return true;
    return false;
  }

 protected:
  void Log(const std::string& Member) { Calls.push_back(Member); }
  template <typename T>
  void Log(const std::string& Member, const T& Value) {
    std::ostringstream text;
    text << Member << '=' << Value;
    Calls.push_back(text.str());
  }
  // Logs the call, then fails it when Error is set.
  void Refusable(const std::string& Call) {
    Calls.push_back(Call);
    if (!Error.empty()) throw EComponentError(Error);
  }
};

}  // namespace lecture
