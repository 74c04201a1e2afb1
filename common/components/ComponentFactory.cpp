/*
 * Keeps the process's one factory in a function-local static, so it exists whenever it is first
 * asked for. Getting it with none installed throws EComponentError.
 */
#include "common/components/ComponentFactory.h"

namespace lecture {
namespace {
std::shared_ptr<IComponentFactory>& Installed() {
  static std::shared_ptr<IComponentFactory> factory;
  return factory;
}
}  // namespace

void SetComponentFactory(std::shared_ptr<IComponentFactory> Factory) {
  Installed() = std::move(Factory);
}

IComponentFactory& GetComponentFactory() {
  if (!Installed()) throw EComponentError("no component factory is installed");
  return *Installed();
}

}  // namespace lecture
