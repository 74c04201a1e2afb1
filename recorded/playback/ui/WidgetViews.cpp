/*
 * Builds the form's view manager and its views. Each CreateManager starts a fresh lecture record,
 * and every lecture view made after it shares that record until the next manager. A stream the
 * manager gives no host gets no view.
 */
#include "recorded/playback/ui/WidgetViews.h"

namespace kalvora {

TWidgetViewFactory::TWidgetViewFactory(const RViewForm& form, const RViewServices& services)
    : FForm(form), FServices(services) {}

std::shared_ptr<IViewResourceManager> TWidgetViewFactory::CreateManager(TKelComposite& root) {
  // A new master player: its lecture views start with nothing opened.
  FShared = std::make_shared<RLectureShared>();
  return std::make_shared<TDelegatedManager>(root, FForm);
}

std::shared_ptr<IKelResourceView> TWidgetViewFactory::CreateLectureView(TKelStream& stream, bool recorded,
                                                                        TDataCache& resolver,
                                                                        IViewResourceManager& manager,
                                                                        IKelPlayControl& master) {
  if (!manager.GetHost(&stream)) return nullptr;
  // A lecture view asked for before any manager still gets a record, made once here and shared by
  // the lecture views that follow.
  if (!FShared) FShared = std::make_shared<RLectureShared>();
  return std::make_shared<TLectureViewer>(stream, recorded, resolver, manager, master, FServices, FShared);
}

std::shared_ptr<IKelResourceView> TWidgetViewFactory::CreateMarkView(TKelStream& stream,
                                                                     IViewResourceManager& manager,
                                                                     IKelPlayControl& master) {
  if (!manager.GetHost(&stream)) return nullptr;
  // The scheduler is taken by reference, so FServices.Scheduler must be set before any mark view
  // is made.
  return std::make_shared<TMarkViewer>(stream, manager, master, *FServices.Scheduler);
}

}  // namespace kalvora
