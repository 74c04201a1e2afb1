// Entry of the TovikProj component library: the functions a host finds in it after loading it. A
// control made in a host process plays and shows pages with the Qt components and shows its
// message boxes as real dialogs.
#include "live/control/TovikProj.h"

#include "common/components/qt/QtComponentFactory.h"
#include "common/ui/QtMessageBox.h"

namespace {

lecture::TComServer& LibraryServer() {
  static const bool ready = [] {
    tovik::SetControlCreationHook([] {
      lecture::InstallQtComponents();
      lecture::InstallQtMessageBox();
    });
    return true;
  }();
  (void)ready;
  return tovik::TovikProjServer();
}

}  // namespace

LECTURE_COM_SERVER(LibraryServer)
