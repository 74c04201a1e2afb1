#pragma once
// What every embedded component shares: the window it is placed in and the error it raises.
#include <stdexcept>
#include <string>

namespace lecture {

// Member numbers of the components' dispatch interfaces, kept beside the members they belong to.
using TDispId = int;

// The window a component is placed in and fills. Opaque to the engine code: the Qt backends read it
// as a QWidget*, fakes only remember it. Null makes a component without a window of its own parent.
using THostWindow = void*;

// A member of a component failed (an address that cannot be opened, a page without the frame a click
// needs, a component that cannot be created). Callers catch it or pass it on as their own rules say.
class EComponentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lecture
