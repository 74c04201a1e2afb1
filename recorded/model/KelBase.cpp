#include "recorded/model/KelBase.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "common/components/MediaDuration.h"
#include "recorded/model/KelUtils.h"

namespace kalvora {

namespace {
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

void TKelResource::ReadResource(TXmlNode element) {
  Time = ParseClock(element.AttributeText("time"));
  FTypeName = element.AttributeText("type");
  TypeCode = TypeCodeOf(FTypeName);
  Url = element.AttributeText("url");
}

void TKelResource::WriteResource(TXmlNode element) const {
  element.SetAttribute("time", FormatClockMs(Time));
  std::string type = TypeCode < TypeNames.size() ? std::string(TypeNames[TypeCode]) : FTypeName;
  element.SetAttribute("type", type);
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
  std::vector<std::unique_ptr<TKelResource>> Resources;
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
    for (pugi::xml_node e = resources.Raw().child("resource"); e; e = e.next_sibling("resource")) {
      pugi::xml_attribute type = e.attribute("type");
      if (type && type.value()[0] == '\0') continue;
      auto res = std::make_unique<TKelResource>();
      res->LoadFromXml(TXmlNode(e), false);
      r.Resources.push_back(std::move(res));
    }
  }
  return r;
}

void TKelStream::Apply(RRead&& r, bool refresh) {
  if (r.Head) AssignResource(*r.Head);
  Prop = std::move(r.Prop);
  FResources = std::move(r.Resources);
  if (!refresh) {
    CurrentIndex = 0;
    if (!FResources.empty()) CurrentStart = FResources.front()->Time;
  }
  FStartTimes.resize(FResources.size());
  FReach.resize(FResources.size());
  uint32_t sum = 0, reach = 0;
  for (size_t i = 0; i < FResources.size(); ++i) {
    sum += FResources[i]->Time;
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
  return FResources[static_cast<size_t>(index)].get();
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
  if (FResources.empty()) return 0;
  uint32_t length = FStartTimes.back();
  const TKelResource& last = *FResources.back();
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
  for (const auto& res : FResources) res->SaveToXml(resources.AppendElement("resource"));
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
