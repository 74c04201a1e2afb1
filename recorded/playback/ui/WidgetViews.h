#pragma once
// The view factory of the control's form: the view manager over the form's areas, a lecture view or
// a mark view for every stream that gets a place there. A stream that gets no place (a name other
// than "lecture", "video" and "mark", or a second stream of a name already placed) gets no view and
// plays unseen; the rest of the courseware plays as usual.
#include <memory>

#include "recorded/playback/ui/DelegatedManager.h"
#include "recorded/playback/ui/KelViewer.h"

namespace kalvora {

class TWidgetViewFactory : public IKelViewFactory {
 public:
  // The form's parts, the components and the scheduler must outlive every view made here.
  TWidgetViewFactory(const RViewForm& form, const RViewServices& services);

  std::shared_ptr<IViewResourceManager> CreateManager(TKelComposite& root) override;
  std::shared_ptr<IKelResourceView> CreateLectureView(TKelStream& stream, bool recorded, TDataCache& resolver,
                                                      IViewResourceManager& manager,
                                                      IKelPlayControl& master) override;
  std::shared_ptr<IKelResourceView> CreateMarkView(TKelStream& stream, IViewResourceManager& manager,
                                                   IKelPlayControl& master) override;

 private:
  RViewForm FForm;
  RViewServices FServices;
  // The record the lecture views of the master made last share.
  std::shared_ptr<RLectureShared> FShared;
};

}  // namespace kalvora
