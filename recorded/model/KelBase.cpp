#include "recorded/model/KelBase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "common/components/MediaDuration.h"
#include "recorded/model/KelUtils.h"

namespace kalvora {

namespace {
// Names compared inline: the library's own comparison is a call per attribute and element, tens of
// thousands of times per courseware.
bool NameIs(const char* name, const char* literal) {
  for (; *literal; ++name, ++literal)
    if (*name != *literal) return false;
  return *name == '\0';
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}
}  // namespace

uint8_t TypeCodeOf(std::string_view name) {
  for (size_t i = 0; i < TypeNames.size(); ++i) {
    if (name == TypeNames[i]) return static_cast<uint8_t>(i);
  }
  for (size_t i = 0; i < TypeNames.size(); ++i) {
    if (SameIgnoringCase(name, TypeNames[i])) return static_cast<uint8_t>(i);
  }
  return kTypeUnknown;
}

// ---------------------------------------------------------------------------------------------
// TKelResource

uint32_t TKelResource::GetLength() {
  throw std::logic_error("a plain resource has no length");
}

TKelResource::RAttributes TKelResource::FindAttributes(TXmlNode element) {
  // One pass over the attributes rather than a search by name for each: a courseware holds tens
  // of thousands of resources. The first attribute of a name counts, as in a search by name.
  // The walk ends at the empty name of the null attribute after the last (a parsed attribute
  // always has a name), which spares a library call per attribute.
  RAttributes found;
  pugi::xml_attribute a = element.Raw().first_attribute();
  for (const char* name = a.name(); *name; a = a.next_attribute(), name = a.name()) {
    const char** slot = nullptr;
    if (NameIs(name, "time"))
      slot = &found.Time;
    else if (NameIs(name, "type"))
      slot = &found.Type;
    else if (NameIs(name, "url"))
      slot = &found.Url;
    if (slot && !*slot) *slot = a.value();
  }
  return found;
}

void TKelResource::ReadResource(TXmlNode element) {
  ReadResource(element, FindAttributes(element));
}

void TKelResource::ReadResource(TXmlNode element, const RAttributes& found) {
  // A missing attribute fails as reading it by name does, in the same order.
  if (!found.Time) element.AttributeText("time");
  Time = ParseClock(found.Time);
  if (!found.Type) element.AttributeText("type");
  TypeCode = TypeCodeOf(found.Type);
  // Only a spelling other than the type's own is kept; the usual one costs no copy.
  if (TypeCode < TypeNames.size() && TypeNames[TypeCode] == found.Type)
    FTypeName.clear();
  else
    FTypeName = found.Type;
  if (!found.Url) element.AttributeText("url");
  Url = std::string(found.Url);  // built whole, not assigned over the empty string
}

void TKelResource::WriteResource(TXmlNode element) const {
  element.SetAttribute("time", FormatClockMs(Time));
  element.SetAttribute("type",
                       TypeCode < TypeNames.size() ? TypeNames[TypeCode] : std::string_view(FTypeName));
  std::string url;
  url.reserve(Url.size());
  for (char c : Url) {
    if (static_cast<unsigned char>(c) > 32) url += c;
  }
  element.SetAttribute("url", url);
}

void TKelResource::AssignResource(const TKelResource& from) {
  Time = from.Time;
  TypeCode = from.TypeCode;
  Url = from.Url;
  FTypeName = from.FTypeName;
}

void TKelResource::LoadFromXml(TXmlNode element, bool) {
  ReadResource(element);
}

void TKelResource::SaveToXml(TXmlNode element) const {
  WriteResource(element);
}

// ---------------------------------------------------------------------------------------------
// TKelStream

// Everything a stream element says, read before anything in the stream is touched.
struct TKelStream::RRead {
  std::unique_ptr<TKelResource> Head;  // when the element has a "type" of its own
  RKelStreamProp Prop;
  std::unique_ptr<TKelResource[]> Resources;
  size_t Count = 0;
};

TKelStream::TKelStream(TXmlDocument* document, std::string basePath) : FDocument(document) {
  BasePath = std::move(basePath);
}

TKelStream::RRead TKelStream::Read(TXmlNode element) {
  RRead r;
  if (element.HasAttribute("type")) {
    r.Head = std::make_unique<TKelResource>();
    r.Head->LoadFromXml(element, false);
  }
  r.Prop.Name = element.AttributeText("name");
  r.Prop.Enabled = element.GetAttribute("enabled") != "false";
  if (TXmlNode resources = element.FirstChild("resources")) {
    // Room for every child; only "resource" elements are read into it.
    size_t children = 0;
    for (pugi::xml_node e = resources.Raw().first_child(); e.type() != pugi::node_null; e = e.next_sibling())
      ++children;
    r.Resources = std::make_unique<TKelResource[]>(children);
    for (pugi::xml_node e = resources.Raw().first_child();; e = e.next_sibling()) {
      pugi::xml_node_type type = e.type();
      if (type == pugi::node_null) break;
      if (type != pugi::node_element || !NameIs(e.name(), "resource")) continue;
      RAttributes found = FindAttributes(TXmlNode(e));
      if (found.Type && found.Type[0] == '\0') continue;
      r.Resources[r.Count++].ReadResource(TXmlNode(e), found);
    }
  }
  return r;
}

void TKelStream::Apply(RRead&& r, bool refresh) {
  if (r.Head) AssignResource(*r.Head);
  Prop = std::move(r.Prop);
  FResources = std::move(r.Resources);
  FResourceCount = r.Count;
  if (!refresh) {
    CurrentIndex = 0;
    if (FResourceCount > 0) CurrentStart = FResources[0].Time;
  }
  FStartTimes.resize(FResourceCount);
  FReach.resize(FResourceCount);
  uint32_t sum = 0, reach = 0;
  for (size_t i = 0; i < FResourceCount; ++i) {
    sum += FResources[i].Time;
    FStartTimes[i] = sum;
    reach = i == 0 ? sum : std::max(reach, sum);
    FReach[i] = reach;
  }
}

void TKelStream::LoadFromXml(TXmlNode element, bool refresh) {
  Apply(Read(element), refresh);
}

TKelResource* TKelStream::GetResource(int index) const {
  if (index < 0 || index >= ResourceCount()) {
    throw std::out_of_range("resource index " + std::to_string(index) + " out of range (" +
                            std::to_string(ResourceCount()) + " resources)");
  }
  return &FResources[static_cast<size_t>(index)];
}

uint32_t TKelStream::StartTime(int index) const {
  if (index < 0 || index >= ResourceCount()) return 0;
  return FStartTimes[static_cast<size_t>(index)];
}

int TKelStream::IndexAt(uint32_t t) const {
  if (FStartTimes.empty() || t < FStartTimes.front()) return -1;
  if (t >= FStartTimes.back()) return ResourceCount() - 1;
  // The first start that reaches t; with ascending starts this is the first of those equal to t,
  // or the one after the last below t.
  size_t i = static_cast<size_t>(std::lower_bound(FReach.begin(), FReach.end(), t) - FReach.begin());
  return FStartTimes[i] == t ? static_cast<int>(i) : static_cast<int>(i) - 1;
}

void TKelStream::SetCurrent(int index) {
  CurrentIndex = index;
  CurrentStart = index >= 0 ? StartTime(index) : 0;
}

uint32_t TKelStream::GetLength() {
  if (FResourceCount == 0) return 0;
  uint32_t length = FStartTimes.back();
  const TKelResource& last = FResources[FResourceCount - 1];
  if (last.TypeCode == kTypeAsf) {
    double seconds = lecture::ProbeMediaDuration(BasePath + last.Url);
    // Halves to even, like the rest of the system's rounding; a nonsense answer counts as unknown.
    if (std::isfinite(seconds) && seconds > 0 && seconds * 1000 < 4294967296.0) {
      length += static_cast<uint32_t>(std::nearbyint(seconds * 1000));
    }
  }
  return length;
}

void TKelStream::SaveToXml(TXmlNode element) const {
  if (TypeCode != kTypeNone) WriteResource(element);
  element.SetAttribute("name", Prop.Name);
  element.SetAttribute("enabled", Prop.Enabled ? "true" : "false");
  TXmlNode resources = element.FirstChild("resources");
  if (!resources) resources = element.AppendElement("resources");
  while (TXmlNode old = resources.FirstChild("resource")) resources.RemoveChild(old);
  for (size_t i = 0; i < FResourceCount; ++i) FResources[i].SaveToXml(resources.AppendElement("resource"));
}

// ---------------------------------------------------------------------------------------------
// TKelComposite

TKelComposite::TKelComposite(TXmlDocument* document, std::string basePath) : FDocument(document) {
  BasePath = std::move(basePath);
}

TKelComposite::~TKelComposite() = default;

TKelStream* TKelComposite::GetStream(int index) const {
  if (index < 0 || index >= StreamCount())
    throw std::out_of_range("stream index " + std::to_string(index) + " out of range");
  return FStreams[static_cast<size_t>(index)].get();
}

TKelStream* TKelComposite::GetDisabledStream(int index) const {
  if (index < 0 || index >= DisabledStreamCount()) {
    throw std::out_of_range("disabled stream index " + std::to_string(index) + " out of range");
  }
  return FDisabledStreams[static_cast<size_t>(index)].get();
}

TKelStream* TKelComposite::FindStream(std::string_view name) const {
  for (const auto& s : FStreams) {
    if (s->Name() == name) return s.get();
  }
  return nullptr;
}

uint32_t TKelComposite::GetLength() {
  uint32_t length = 0;
  for (const auto& s : FStreams) length = std::max(length, s->GetLength());
  return length;
}

void TKelComposite::SetBasePath(const std::string& path) {
  BasePath = path;
  for (const auto& s : FStreams) s->SetBasePath(path);
}

void TKelComposite::LoadFromXml(TXmlNode element, bool refresh) {
  TKelResource head;
  bool hasHead = element.HasAttribute("type");
  if (hasHead) head.LoadFromXml(element, false);
  std::vector<TXmlNode> elements = element.Children("stream");
  if (refresh) {
    // Read every named stream first, so that a bad one leaves all of them as they were.
    std::vector<std::pair<TKelStream*, TKelStream::RRead>> reads;
    for (TXmlNode e : elements) {
      if (TKelStream* s = FindStream(e.AttributeText("name"))) reads.emplace_back(s, TKelStream::Read(e));
    }
    if (hasHead) AssignResource(head);
    for (auto& [stream, read] : reads) stream->Apply(std::move(read), true);
    return;
  }
  std::vector<std::unique_ptr<TKelStream>> enabled, disabled;
  for (TXmlNode e : elements) {
    auto s = std::make_unique<TKelStream>(FDocument, BasePath);
    s->LoadFromXml(e, false);
    (s->Enabled() ? enabled : disabled).push_back(std::move(s));
  }
  if (hasHead) AssignResource(head);
  FStreams = std::move(enabled);
  // A second first load replaces the disabled streams too, rather than piling them up.
  FDisabledStreams = std::move(disabled);
}

void TKelComposite::SaveToXml(TXmlNode element) const {
  if (TypeCode != kTypeNone) WriteResource(element);
  while (TXmlNode old = element.FirstChild("stream")) element.RemoveChild(old);
  for (const auto& s : FStreams) s->SaveToXml(element.AppendElement("stream"));
  for (const auto& s : FDisabledStreams) s->SaveToXml(element.AppendElement("stream"));
}

}  // namespace kalvora
