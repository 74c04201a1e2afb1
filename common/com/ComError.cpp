/*
 * Formats result codes, builds the exception that carries one, and converts between thrown errors
 * and returned failure codes with error text.
 */
#include "common/com/ComError.h"

#include <cstdio>

#include "common/com/Variant.h"

namespace lecture {

std::string FormatHResult(HRESULT hr) {
  char buf[16];
  // The cast prints a negative code as its bit pattern, such as 0x80004005; the 16-byte buffer
  // holds "0x", eight digits and the terminator.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

EComError::EComError(HRESULT code, const std::string& message) : std::runtime_error(message), FCode(code) {}

EComError::EComError(HRESULT code) : EComError(code, "call failed with " + FormatHResult(code)) {}

HRESULT SetExcepInfo(RExcepInfo* info, HRESULT code, const std::string& message) {
  if (info) {
    info->Code = code;
    info->Description = ToUtf16(message);
  }
  return code;
}

HRESULT ComCatch(RExcepInfo* info, const std::function<void()>& body) {
  try {
    body();
    return S_OK;
  } catch (const EComError& e) {
    // An EComError carrying a non-failure code would otherwise make a throw look like success, so
    // such codes become E_UNEXPECTED.
    return SetExcepInfo(info, Failed(e.Code()) ? e.Code() : E_UNEXPECTED, e.what());
  } catch (const std::exception& e) {
    return SetExcepInfo(info, E_UNEXPECTED, e.what());
  } catch (...) {
    return SetExcepInfo(info, E_UNEXPECTED, "unknown error");
  }
}

HRESULT ComCheck(HRESULT hr, const std::string& message) {
  // An empty message selects the constructor that writes "call failed with 0x...".
  if (Failed(hr)) throw message.empty() ? EComError(hr) : EComError(hr, message);
  return hr;
}

}  // namespace lecture
