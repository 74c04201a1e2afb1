/*
 * Builds the viewers' configuration document in memory: an XML declaration, then a living element
 * holding one item whose seven attributes are written in a fixed order, and returns the saved
 * text.
 */
#include "live/cast/LivingConfig.h"

#include <pugixml.hpp>
#include <sstream>

namespace tovik {

std::string LivingConfigDocument(const std::string& mediaAddress, const std::string& screenAddress,
                                 const std::string& title) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  auto item = doc.append_child("living").append_child("item");
  // Viewers read the attributes by position, never by name.
  item.append_attribute("room") = "";
  item.append_attribute("teacher") = "";
  item.append_attribute("title") = title.c_str();
  item.append_attribute("start") = "now";
  item.append_attribute("media") = mediaAddress.c_str();
  item.append_attribute("spare") = "";
  // Seventh in order, behind the empty spare attribute, so the screen address lands where viewers
  // look for it.
  item.append_attribute("screen") = screenAddress.c_str();
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

}  // namespace tovik
