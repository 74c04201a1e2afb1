#pragma once
// The web page component: shows lecture pages, slide pages and the accessory pages.
#include <functional>
#include <string>

#include "common/components/Component.h"

namespace lecture {

class IWebPage {
 public:
  static constexpr const char* InterfaceGuid = "{D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}";

  struct REvents {
    // A page has finished loading (also a page that failed to load: the component then shows its
    // own error page).
    std::function<void(const std::string& Url)> DocumentComplete;
  };

  virtual ~IWebPage() = default;
  virtual REvents& Events() = 0;

  // Starts loading; "about:blank" clears. Throws EComponentError for an address that is not one.
  virtual void Navigate(const std::string& Url) = 0;
  virtual std::string GetLocationURL() const = 0;

  static constexpr TDispId DISPID_Busy = 212;
  virtual bool GetBusy() const = 0;  // true while a page loads

  // document.body.style.border := Style, when the current document has a body.
  virtual void SetBodyBorder(const std::string& Style) = 0;

  // Clicks the body of the first frame's document (one animation step of a slide page). Throws
  // EComponentError when the page has no such frame or body, or the click cannot be delivered.
  virtual void ClickFirstFrameBody() = 0;

  virtual void SetVisible(bool Value) = 0;

  // Confines the pages to the files beneath Folder (a local folder, or the http(s) address of the
  // courseware's folder): any other file: address a page, frame, script or picture asks for is
  // refused, and local pages reach no network at all. An empty Folder lifts the confinement of
  // files (local pages still reach no network).
  virtual void SetAllowedRoot(const std::string& Folder) = 0;
};

}  // namespace lecture
