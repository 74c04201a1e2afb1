// lecture picture: decodes a screen picture file the way the broadcast viewer does and writes what
// the viewer would show as PNG. For whoever produces the teacher's pictures: a file this command
// refuses is a file the viewer drops.
#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <stdexcept>

#include "apps/lecture/Command.h"
#include "apps/lecture/OptionReader.h"
#include "common/platform/AtomicFile.h"
#include "live/screen/Picture.h"

namespace lecture {
namespace {

const char* FormName(tovik::TPictureForm form) {
  switch (form) {
    case tovik::TPictureForm::Plain:
      return "jpg";
    case tovik::TPictureForm::Compressed:
      return "ghj";
    case tovik::TPictureForm::Overlay:
      return "ghc";
  }
  return "";
}

int RunPicture(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  std::string form;
  TOptionReader()
      .Text("--form", form)
      .Words([&](const std::string& word) { files.push_back(word); })
      .Read(args);
  if (files.size() != 2) throw EUsage("needs an input file and an output file");
  tovik::TPictureForm pictureForm;
  if (form.empty())
    pictureForm = tovik::PictureFormOfName(files[0]);
  else if (form == "jpg")
    pictureForm = tovik::TPictureForm::Plain;
  else if (form == "ghj")
    pictureForm = tovik::TPictureForm::Compressed;
  else if (form == "ghc")
    pictureForm = tovik::TPictureForm::Overlay;
  else
    throw EUsage("unknown form '" + form + "' (jpg, ghj or ghc)");

  // The viewer takes no larger picture file or body.
  TInputFile in(files[0], tovik::MaxPictureBytes);
  RefuseOverwritingInput(in, files[1]);
  std::string content = in.ReadAll();
  tovik::TPictureBytes bytes(content.begin(), content.end());
  content = std::string();
  QImage picture;
  if (!tovik::ReadScreenPicture(std::move(bytes), pictureForm, picture)) {
    std::fprintf(stderr, "lecture picture: %s: not a %s picture the viewer can show; it would be dropped\n",
                 files[0].c_str(), FormName(pictureForm));
    return 1;
  }
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
    throw std::runtime_error("cannot encode the picture as PNG");
  WriteFileAtomically(files[1], std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
  std::printf("%s: %dx%d %s picture\n", files[0].c_str(), picture.width(), picture.height(),
              FormName(pictureForm));
  return 0;
}

TRegisterCommand reg({"picture", "IN OUT.png [--form jpg|ghj|ghc]",
                      "decode a screen picture file as the broadcast viewer does and write it as PNG",
                      RunPicture});

}  // namespace
}  // namespace lecture
