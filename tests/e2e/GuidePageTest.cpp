// The user's guide as the page the Windows setup, the Debian package and the web page ship
// (guia.html, made at build time by tools/guidehtml.py): every heading, table row, list item
// and example of docs/guia.md is there as HTML, with its accents declared and a style for
// printing, and nothing the page would fetch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/ProgramRunner.h"
#include "support/TestFiles.h"

namespace placas {
namespace {

namespace fs = std::filesystem;
using testing::contentsOf;

std::size_t occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    ++count;
  return count;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The text a reader sees of some HTML: no tags, the five entities read back.
std::string readerText(const std::string& html) {
  std::string text;
  bool inTag = false;
  for (const char c : html) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + 1))
      text.replace(at, entity.size(), character);
  return text;
}

// The HTML of the elements `tag` of `html`, in order.
std::vector<std::string> elements(const std::string& html, const std::string& tag) {
  std::vector<std::string> found;
  const std::string opening = "<" + tag + ">", closing = "</" + tag + ">";
  for (std::size_t at = html.find(opening); at != std::string::npos;
       at = html.find(opening, at + 1)) {
    const std::size_t end = html.find(closing, at);
    if (end == std::string::npos) break;
    found.push_back(html.substr(at + opening.size(), end - at - opening.size()));
  }
  return found;
}

// The guide's Markdown heading text as a reader sees it: no marks, no code quotes.
std::string headingText(std::string line) {
  line = line.substr(line.find(' ') + 1);
  std::erase(line, '`');
  return line;
}

std::string builtPage() {
  if (!fs::exists(PLACAS_GUIDE_HTML)) return "";
  return contentsOf(PLACAS_GUIDE_HTML);
}

TEST(UserGuide, ThePageHasEveryHeadingRowItemAndExample) {
  const std::string page = builtPage();
  if (page.empty()) GTEST_SKIP() << "no " << PLACAS_GUIDE_HTML << " (python3-markdown missing)";
  const std::string guide = contentsOf(PLACAS_GUIDE);
  std::vector<std::string> headings, rows, items;
  bool inCode = false;
  for (const std::string& line : linesOf(guide)) {
    if (line.starts_with("```")) inCode = !inCode;
    if (inCode) continue;
    if (line.starts_with("# ") || line.starts_with("## ")) headings.push_back(headingText(line));
    if (line.starts_with("|") && line.find("---") == std::string::npos) rows.push_back(line);
    if (line.starts_with("- ") ||
        (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
         line.find(". ") != std::string::npos && line.find(". ") <= 3))
      items.push_back(line);
  }
  ASSERT_GE(headings.size(), 10u);
  std::vector<std::string> shown;
  for (const char* tag : {"h1", "h2"})
    for (const std::string& heading : elements(page, tag)) shown.push_back(readerText(heading));
  std::vector<std::string> sortedHeadings = headings;
  std::sort(sortedHeadings.begin(), sortedHeadings.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, sortedHeadings);
  EXPECT_EQ(occurrences(page, "<tr>"), rows.size());
  EXPECT_EQ(occurrences(page, "<li>"), items.size());
  // The worked example's key script, whole, in a block of its own.
  EXPECT_NE(page.find("<pre><code>M .3{Enter}A 4{Enter}B 6{Enter}11{Enter}Glosa{Del}{Del}{Enter}"),
            std::string::npos);
  // Bold where the guide marks it; the stars of the Wood-Armer formulas stay stars.
  EXPECT_EQ(occurrences(page, "<strong>"), occurrences(guide, "**") / 2);
  EXPECT_EQ(page.find("**"), std::string::npos);
  EXPECT_NE(page.find("mx* = mx + t, my* = my + t"), std::string::npos);
  EXPECT_EQ(page.find("<em>"), std::string::npos);
}

TEST(UserGuide, ThePageDeclaresItsAccentsPrintsAndFetchesNothing) {
  const std::string page = builtPage();
  if (page.empty()) GTEST_SKIP() << "no " << PLACAS_GUIDE_HTML << " (python3-markdown missing)";
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"es\">"));
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<title>Guía de placas para el ingeniero</title>"), std::string::npos);
  EXPECT_NE(page.find("@media print"), std::string::npos);
  EXPECT_NE(page.find("size: A4"), std::string::npos);
  // The accents as UTF-8 bytes, not as entities a viewer might not read.
  EXPECT_NE(page.find("¿Cuántos términos bastan?"), std::string::npos);
  for (const char* external : {"<script", "<link", "src=", "http:", "https:", "@import", "url("})
    EXPECT_EQ(page.find(external), std::string::npos) << external;
}

}  // namespace
}  // namespace placas
