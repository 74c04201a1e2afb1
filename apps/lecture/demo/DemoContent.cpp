#include "apps/lecture/demo/DemoContent.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

#include "apps/lecture/demo/DemoSlides.h"
#include "common/platform/AtomicFile.h"
#include "live/cast/JpegEncoder.h"
#include "recorded/model/DataEncryptDecrypt.h"

namespace lecture {

namespace fs = std::filesystem;

namespace {

// Raise it whenever the drawing of the pictures or of the video changes: the pages are counted
// in by their bytes, the drawing code is not.
constexpr int kGeneration = 1;
// The sources of the recorded lesson, built into the program.
const QString kSources = ":/demo";
const QString kCoursewareSource = "lesson.xml";
constexpr QSize kPictureSize(1024, 768);

QByteArray Resource(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw EFileError("the program lacks its demonstration page " + path.toStdString());
  return f.readAll();
}

// Every source file, by its name below kSources, in a fixed order.
std::vector<QString> SourceNames() {
  std::vector<QString> names;
  for (QDirIterator it(kSources, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
    names.push_back(it.next().mid(kSources.size() + 1));
  std::sort(names.begin(), names.end());
  return names;
}

void Write(const fs::path& path, std::string_view data) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  WriteFileAtomically(path.string(), data);
}

}  // namespace

std::string DemoContentVersion() {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  hash.addData(QByteArray::number(kGeneration));
  for (const QString& name : SourceNames()) {
    hash.addData(name.toUtf8());
    hash.addData(QByteArray(1, '\0'));
    hash.addData(Resource(kSources + "/" + name));
  }
  return "v" + std::to_string(kGeneration) + "-" + hash.result().toHex().left(12).toStdString();
}

std::string DemoPictureName(int index) {
  return "pictures/" + std::to_string(index) + ".jpg";
}

std::string DemoOnDemandIndex() {
  // Entries are read by position: caption, (not read), time, location, (not read), type.
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto root = doc.append_child("index");
  root.append_attribute("title") = "Lenses";
  for (int i = 0; i < DemoSlideCount(); ++i) {
    const RDemoSlide& s = DemoSlide(i);
    auto entry = root.append_child("entry");
    entry.append_attribute("caption") = (std::string(s.Title) + " " + s.Subtitle).c_str();
    entry.append_attribute("number") = i;
    entry.append_attribute("time") = s.Time;
    entry.append_attribute("location") = DemoPictureName(i).c_str();
    entry.append_attribute("overlay") = "";
    entry.append_attribute("type") = "SCR";
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

void MakeDemoContent(const fs::path& folder, const RDemoVideo& video, const TStopRequested& stop) {
  // The video first: it is the one part that needs another program, so a missing ffmpeg is told
  // before anything else is done.
  MakeDemoVideo(folder / RDemoFiles::Video, video, stop);
  for (const QString& name : SourceNames()) {
    QByteArray bytes = Resource(kSources + "/" + name);
    if (name == kCoursewareSource)
      Write(folder / RDemoFiles::Courseware,
            kalvora::TDataEncryptDecrypt::EncodeToString(std::string_view(bytes.constData(), bytes.size())));
    else
      Write(folder / name.toStdString(), std::string_view(bytes.constData(), bytes.size()));
  }
  for (int i = 0; i < DemoSlideCount(); ++i) {
    std::vector<std::uint8_t> jpeg = tovik::EncodeJpeg(RenderDemoSlide(i, kPictureSize), 88);
    Write(folder / DemoPictureName(i),
          std::string_view(reinterpret_cast<const char*>(jpeg.data()), jpeg.size()));
  }
  Write(folder / RDemoFiles::OnDemandIndex, DemoOnDemandIndex());
}

}  // namespace lecture
