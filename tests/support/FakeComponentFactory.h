#pragma once
// Hands controls under test the component fakes and keeps a view of the ones still alive, newest
// last, so that a test can drive them.
#include <algorithm>
#include <memory>

#include "common/components/ComponentFactory.h"
#include "tests/support/FakeMediaPlayer.h"
#include "tests/support/FakeWebPage.h"

namespace lecture {

class TFakeComponentFactory : public IComponentFactory {
 public:
  // When not empty, creating any component throws EComponentError with it.
  std::string Error;

  const std::vector<TFakeMediaPlayer*>& MediaPlayers() const { return *FMediaPlayers; }
  const std::vector<TFakeMediaPlayer64*>& MediaPlayers64() const { return *FMediaPlayers64; }
  const std::vector<TFakeWebPage*>& WebPages() const { return *FWebPages; }

  std::unique_ptr<IMediaPlayer> CreateMediaPlayer(THostWindow Parent) override {
    return Make(Parent, FMediaPlayers);
  }
  std::unique_ptr<IMediaPlayer64> CreateMediaPlayer64(THostWindow Parent) override {
    return Make(Parent, FMediaPlayers64);
  }
  std::unique_ptr<IWebPage> CreateWebPage(THostWindow Parent) override { return Make(Parent, FWebPages); }

 private:
  template <typename T>
  using TAlive = std::shared_ptr<std::vector<T*>>;

  // The lists are shared with the fakes, so a fake may outlive the factory.
  template <typename T>
  std::unique_ptr<T> Make(THostWindow Parent, const TAlive<T>& Alive) {
    if (!Error.empty()) throw EComponentError(Error);
    auto fake = std::make_unique<T>();
    fake->Parent = Parent;
    T* raw = fake.get();
    fake->OnFree = [list = std::weak_ptr<std::vector<T*>>(Alive), raw] {
      if (auto alive = list.lock())
        alive->erase(std::remove(alive->begin(), alive->end(), raw), alive->end());
    };
    Alive->push_back(raw);
    return fake;
  }

  TAlive<TFakeMediaPlayer> FMediaPlayers = std::make_shared<std::vector<TFakeMediaPlayer*>>();
  TAlive<TFakeMediaPlayer64> FMediaPlayers64 = std::make_shared<std::vector<TFakeMediaPlayer64*>>();
  TAlive<TFakeWebPage> FWebPages = std::make_shared<std::vector<TFakeWebPage*>>();
};

}  // namespace lecture
