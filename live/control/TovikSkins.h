#pragma once
// The viewer's pictures, drawn in code: the frame strips, corners and title of the two skins
// ("hoar " grey-white, skin 0; "blue ", skin 1), the image buttons with their darker second
// pictures, the slider tracks and knobs (white around a knob is its transparent colour), and the
// check marks of the skin menu. Every picture has the size the form was designed with.
#include <QPixmap>
#include <QString>

namespace tovik {

// The picture of the form's control called name (a picture control or an image button, named as in
// the form), at size, for skin. lit asks for a button's second picture. Names the form does not
// have get a plain tile of the skin's frame colour.
QPixmap SkinPicture(const QString& name, QSize size, int skin, bool lit = false);

// The caption the picture of the control called name shows (the bottom bar's buttons), or nothing.
QString SkinCaption(const QString& name);

}  // namespace tovik
