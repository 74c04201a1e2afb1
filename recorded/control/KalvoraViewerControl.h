#pragma once
// The viewer interface of the KalvoraPlayer control for the ready player: transport of the open
// courseware beyond the dispatch members (rate, volume, mute of its videos, the full-screen
// lecture), the index marks as entries, and the place to come back to kept in the courseware's
// user-data file through the store the form already binds.
#include <QPointer>
#include <functional>

#include "common/com/ViewerControl.h"

namespace kalvora {

class TKalvoraPlayerForm;
class TLectureViewer;

class TKalvoraViewerControl final : public lecture::TOwnedViewerControl {
 public:
  // owner is the control object whose references this interface shares.
  TKalvoraViewerControl(lecture::IUnknown& owner, TKalvoraPlayerForm* form);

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

  void SetForm(TKalvoraPlayerForm* form);

 private:
  TKalvoraPlayerForm& Form() const;
  // The lecture views of the open courseware, whose videos take volume and mute.
  std::vector<TLectureViewer*> LectureViews() const;
  std::vector<lecture::RViewerEntry> Entries() const;

  QPointer<TKalvoraPlayerForm> FForm;
  // The length is measured once per courseware and may pump messages while it does: a status
  // asked for meanwhile reports it unknown.
  bool FMeasuring = false;
};

}  // namespace kalvora
