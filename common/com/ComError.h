#pragma once
// Errors at the component edge. Engine code throws; every member a host can call runs under
// ComCatch, which turns whatever was thrown into a failure code plus the error text that the host
// reads back from the call's error information.
#include <functional>
#include <stdexcept>
#include <string>

#include "common/com/HResult.h"

namespace lecture {

// An error that carries its own result code.
class EComError : public std::runtime_error {
 public:
  EComError(HRESULT code, const std::string& message);
  explicit EComError(HRESULT code);
  HRESULT Code() const { return FCode; }

 private:
  HRESULT FCode;
};

// Error information of one failed call, as the host receives it.
struct RExcepInfo {
  HRESULT Code = S_OK;
  std::u16string Source;
  std::u16string Description;
};

// Fills *info (when given) with code and message; returns code.
HRESULT SetExcepInfo(RExcepInfo* info, HRESULT code, const std::string& message);

// Runs body. Returns S_OK, or the failure code: the error's own code when it is an EComError with a
// negative code, else E_UNEXPECTED. On failure *info (when given) receives the code and the
// error's message. State changed by body before the failure stays changed.
HRESULT ComCatch(RExcepInfo* info, const std::function<void()>& body);

// Throws EComError(hr, message) when hr is a failure; returns hr otherwise.
HRESULT ComCheck(HRESULT hr, const std::string& message = {});

}  // namespace lecture
