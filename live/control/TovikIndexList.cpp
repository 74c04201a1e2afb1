// The index list of an on-demand lecture: one row per index entry worth a row, and a double click
// that moves the player to the row's time.
#include "live/control/TovikImpl.h"

namespace tovik {

namespace {
// The column that holds a row's time in ms: the row's first sub-item, never shown.
constexpr int kTimeColumn = 1;
}  // namespace

void TTovik::AddIndexRows(const std::vector<RIndexRow>& rows) {
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const RIndexRow& row : rows) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(row.Text));
    item->setText(kTimeColumn, QString::fromStdString(row.Time));
    items.append(item);
  }
  ListBoxKel->addTopLevelItems(items);
}

void TTovik::SelectIndexRow(std::int32_t row) {
  // Only the highlight moves: a row is gone to by a double click, never by being shown.
  QTreeWidgetItem* item = row >= 0 ? ListBoxKel->topLevelItem(row) : nullptr;
  if (item) {
    ListBoxKel->setCurrentItem(item);
    ListBoxKel->scrollToItem(item);
  } else {
    ListBoxKel->clearSelection();
  }
}

void TTovik::ClearIndexList() {
  ListBoxKel->clear();
}

void TTovik::ListBoxKelDblClick() {
  if (SessionState == ssStopped) return;
  FTimerKel->SetEnabled(false);
  try {
    QTreeWidgetItem* row = ListBoxKel->currentItem();
    const int position = row ? ListBoxKel->indexOfTopLevelItem(row) : -1;
    if (position >= 0 && position < EntryCount && ActivePlayer == "Media" && HasPlayer()) {
      bool number = false;
      const qulonglong ms = row->text(kTimeColumn).toULongLong(&number);
      if (number) {
        if (PlayerKind == 0)
          MediaPlayerControl->SetCurrentPosition(ms / 1000.0);
        else
          WmpControl->SetCurrentPosition(ms / 1000.0);
      }
    }
  } catch (...) {
    // A player that refuses the seek keeps its position.
  }
  FTimerKel->SetEnabled(true);
}

}  // namespace tovik
