#pragma once
// The viewer interface of the TovikProj control for the ready viewer: the transport of the
// teacher's video (the strips' own actions, and positions, speed and volume set directly), the
// index list as entries. The viewer keeps no place to come back to.
#include <QPointer>

#include "common/com/ViewerControl.h"

namespace tovik {

class TTovik;

class TTovikViewerControl final : public lecture::TOwnedViewerControl {
 public:
  // owner is the control object whose references this interface shares.
  explicit TTovikViewerControl(lecture::IUnknown& owner) : TOwnedViewerControl(owner) {}
  void SetForm(TTovik* form);

  lecture::HRESULT GetStatus(lecture::RViewerStatus* status) override;
  lecture::HRESULT GetEntries(std::vector<lecture::RViewerEntry>* entries) override;
  lecture::HRESULT Play(lecture::RExcepInfo* error) override;
  lecture::HRESULT Pause(lecture::RExcepInfo* error) override;
  lecture::HRESULT Seek(std::int32_t ms, lecture::RExcepInfo* error) override;
  lecture::HRESULT SetRate(double rate, lecture::RExcepInfo* error) override;
  lecture::HRESULT SetVolume(int volume, lecture::RExcepInfo* error) override;
  lecture::HRESULT SetMuted(bool muted, lecture::RExcepInfo* error) override;
  lecture::HRESULT SetFullScreen(bool on, lecture::RExcepInfo* error) override;
  lecture::HRESULT GetResumePosition(std::int32_t* ms) override;
  lecture::HRESULT StoreResumePosition(lecture::RExcepInfo* error) override;
  lecture::HRESULT SetRewindMinutes(int minutes, lecture::RExcepInfo* error) override;

 private:
  TTovik& Form() const;
  std::vector<lecture::RViewerEntry> Entries() const;

  QPointer<TTovik> FForm;
};

}  // namespace tovik
