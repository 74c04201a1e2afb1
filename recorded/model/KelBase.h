#pragma once
// The tree of a courseware's time line: a composite of named streams, each an ordered list of
// resources that say what to show and when. Each resource's time is a delay from the start of the
// one before it; a stream keeps the running sums so that the resource current at any time is found
// by a binary search.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/components/XmlDocument.h"

namespace kalvora {

using lecture::TXmlDocument;
using lecture::TXmlNode;

// Type names of resources; a type's code is its index here. Looked up ignoring case.
inline constexpr std::array<std::string_view, 7> TypeNames = {"",        "string",        "scj", "html",
                                                              "ppthtml", "ppthtmleffect", "asf"};
inline constexpr uint8_t kTypeNone = 0;
inline constexpr uint8_t kTypeString = 1;
inline constexpr uint8_t kTypeScj = 2;
inline constexpr uint8_t kTypeHtml = 3;
inline constexpr uint8_t kTypePptHtml = 4;
inline constexpr uint8_t kTypePptHtmlEffect = 5;
inline constexpr uint8_t kTypeAsf = 6;
inline constexpr uint8_t kTypeUnknown = 255;

uint8_t TypeCodeOf(std::string_view name);

class TKelResource {
 public:
  TKelResource() = default;
  virtual ~TKelResource() = default;

  // Length in ms; a plain resource has none and raises std::logic_error.
  virtual uint32_t GetLength();
  // Reads "time" (clock text), "type" and "url"; an absent one raises lecture::EXmlConvertError,
  // a bad clock text EClockError.
  virtual void LoadFromXml(TXmlNode element, bool refresh);
  virtual void SaveToXml(TXmlNode element) const;
  virtual void SetBasePath(const std::string& path) { BasePath = path; }

  // The type as written in the document; kept so that a type this system does not know is
  // written back as it was instead of being lost.
  std::string TypeName() const {
    return FTypeName.empty() && TypeCode < TypeNames.size() ? std::string(TypeNames[TypeCode]) : FTypeName;
  }

  std::string BasePath;  // prefixed to Url when a video's duration is probed
  uint32_t Time = 0;     // delay from the previous resource's start, ms (unsigned)
  uint8_t TypeCode = kTypeNone;
  std::string Url;

 protected:
  TKelResource(const TKelResource&) = default;
  TKelResource& operator=(const TKelResource&) = default;
  // The "time", "type" and "url" attributes of an element, null where absent.
  struct RAttributes {
    const char* Time = nullptr;
    const char* Type = nullptr;
    const char* Url = nullptr;
  };
  static RAttributes FindAttributes(TXmlNode element);
  void ReadResource(TXmlNode element);
  void ReadResource(TXmlNode element, const RAttributes& found);
  void WriteResource(TXmlNode element) const;
  void AssignResource(const TKelResource& from);
  friend class TKelStream;  // reads its resources' attributes in one pass

 private:
  std::string FTypeName;  // empty when it is the type's own spelling in TypeNames
};

struct RKelStreamProp {
  bool Enabled = true;
  std::string Name;
};

class TKelStream : public TKelResource {
 public:
  TKelStream(TXmlDocument* document, std::string basePath);

  // EXmlRangeError-style std::out_of_range for an index outside the list.
  TKelResource* GetResource(int index) const;
  int ResourceCount() const { return static_cast<int>(FResourceCount); }
  // Start of the resource at index (running sum of the times up to it, 32-bit); 0 outside the list.
  uint32_t StartTime(int index) const;
  // The resource current at time t (unsigned), or -1 before the first start. Of resources sharing
  // a start s, time s selects the first and any later time the last of them.
  int IndexAt(uint32_t t) const;
  void SetCurrent(int index);

  // Start of the last resource, plus the probed duration of the video when the last is "asf";
  // 0 for a stream without resources.
  uint32_t GetLength() override;
  // All or nothing: when reading fails the stream is left as it was.
  void LoadFromXml(TXmlNode element, bool refresh) override;
  void SaveToXml(TXmlNode element) const override;

  // The document the stream was read from and writes into.
  TXmlDocument* Document() const { return FDocument; }
  const std::string& Name() const { return Prop.Name; }
  bool Enabled() const { return Prop.Enabled; }

  int CurrentIndex = 0;
  uint32_t CurrentStart = 0;
  RKelStreamProp Prop;

 private:
  friend class TKelComposite;
  struct RRead;
  static RRead Read(TXmlNode element);
  void Apply(RRead&& read, bool refresh);

  // One block for all resources of the stream: a courseware holds tens of thousands of them, and
  // a refresh recreates them all.
  std::unique_ptr<TKelResource[]> FResources;
  size_t FResourceCount = 0;
  TXmlDocument* FDocument;
  std::vector<uint32_t> FStartTimes;
  // Running maximum of FStartTimes: non-decreasing even when the 32-bit sums wrap, and the first
  // index where it reaches t is the first index whose start reaches t.
  std::vector<uint32_t> FReach;
};

class TKelComposite : public TKelResource {
 public:
  TKelComposite(TXmlDocument* document, std::string basePath);
  ~TKelComposite() override;

  TKelStream* GetStream(int index) const;
  int StreamCount() const { return static_cast<int>(FStreams.size()); }
  TKelStream* GetDisabledStream(int index) const;
  int DisabledStreamCount() const { return static_cast<int>(FDisabledStreams.size()); }
  TXmlDocument* Document() const { return FDocument; }
  // First enabled stream named exactly name, or nullptr.
  TKelStream* FindStream(std::string_view name) const;

  // The longest enabled stream (unsigned), 0 without any.
  uint32_t GetLength() override;
  void SetBasePath(const std::string& path) override;
  // First load builds the streams anew; a refresh reloads in place only the enabled streams named
  // in the element, keeping the stream objects. All or nothing: on error nothing changes.
  void LoadFromXml(TXmlNode element, bool refresh) override;
  void SaveToXml(TXmlNode element) const override;

 private:
  std::vector<std::unique_ptr<TKelStream>> FStreams;
  std::vector<std::unique_ptr<TKelStream>> FDisabledStreams;
  TXmlDocument* FDocument;
};

}  // namespace kalvora
