#pragma once
// One opened courseware: its XML document and the resource tree built from the document's
// "content" element. Loaded once when opened and, for a live courseware, reloaded in place.
#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/components/XmlDocument.h"
#include "recorded/model/KelBase.h"

namespace kalvora {

// A payload that is not a usable document.
struct ECoursewareError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The identifier of a new document: tick count times the local date and time as a day count
// since 30 December 1899, to the nearest integer (halves to even), in decimal.
std::string MakeCoursewareId(uint32_t tickCount, double dayCount);
// The machine's tick count (ms since boot, 32 bits) and the local time as such a day count.
uint32_t SystemTickCount();
double LocalDayCount();

// Invalid UTF-8 sequences replaced by U+FFFD, so that a damaged byte costs one character rather
// than the document.
std::string SanitizeUtf8(std::string bytes);

class TKelCourseWare {
 public:
  // A new document: root "kelcourseware" with ver="2.0", a generated id and one empty "content";
  // the tree starts without streams.
  TKelCourseWare();
  ~TKelCourseWare();
  TKelCourseWare(const TKelCourseWare&) = delete;
  TKelCourseWare& operator=(const TKelCourseWare&) = delete;

  // Loads the container at source's position. refresh is true for a live reload, which refreshes
  // the existing streams in place. On any error (container, XML, tree) the document, the id and
  // the tree stay exactly as they were. A version other than "2.0" is not an error: the new
  // document is taken but id and tree keep their values.
  void LoadFromStream(std::istream& source, bool refresh);
  void LoadFromFile(const std::string& path, bool refresh);
  // The same from a document's XML text instead of a container.
  void LoadFromXmlText(std::string text, bool refresh);

  // Length in ms: that of the longest enabled stream.
  uint32_t GetLength() { return FRoot->GetLength(); }
  const std::string& Id() const { return FId; }
  TKelComposite& Root() { return *FRoot; }
  const TKelComposite& Root() const { return *FRoot; }
  TXmlDocument& Document() { return *FDocument; }
  TXmlNode RootElement() const { return FRootElement; }

 private:
  std::unique_ptr<TXmlDocument> FDocument;
  std::unique_ptr<TKelComposite> FRoot;
  TXmlNode FRootElement;
  std::string FId;
};

}  // namespace kalvora
