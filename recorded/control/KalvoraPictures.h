#pragma once
// The pictures the control shows of itself, drawn here rather than loaded: the maker's logo on
// the course-info tab and the control's own picture in the about box.
#include <QPixmap>

namespace kalvora {

// The maker's mark: a blue rounded square holding a white, two-bowled letter shape with an orange
// bar, legible from 16 px up.
QPixmap MakerLogo(int size);

// The control's picture: a small screen with a play sign and a red bookmark ribbon.
QPixmap ControlPicture(int width, int height);

}  // namespace kalvora
