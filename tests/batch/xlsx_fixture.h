// Workbooks made by the tests: zip archives of the parts they name, built with libzip.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace zebri::batch::test {

using Parts = std::vector<std::pair<std::string, std::string>>;

// The archive of the parts, deflated (or stored).
inline std::string ZipOf(const Parts& parts, bool store = false) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  // zip_close releases the archive's hold on its source, so a second reference is taken here;
  // without it the buffer would be gone before the finished bytes are read back.
  zip_source_keep(buffer);
  // The buffer is still empty, and ZIP_TRUNCATE starts a new archive in it instead of looking for
  // an existing one.
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : parts) {
    // libzip does not copy these bytes and reads them only in zip_close, so the parts must stay
    // alive and unchanged until then.
    zip_source_t* s = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    // A name given twice keeps its place in the archive and takes the later bytes, instead of
    // failing.
    const zip_int64_t i = zip_file_add(archive, name.c_str(), s, ZIP_FL_OVERWRITE);
    if (store) zip_set_file_compression(archive, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  // The parts are compressed and written to the buffer here; until then they are only registered.
  zip_close(archive);
  std::string out;
  zip_source_open(buffer);
  char chunk[65536];
  for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
    out.append(chunk, static_cast<std::size_t>(n));
  zip_source_close(buffer);
  // Gives back the reference taken by zip_source_keep, which frees the buffer.
  zip_source_free(buffer);
  zip_error_fini(&error);
  return out;
}

inline const char* const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const char* const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The parts of a workbook with these sheets (name, XML of its sheetData content), and the shared
// strings when given.
inline Parts WorkbookParts(const std::vector<std::pair<std::string, std::string>>& sheets,
                           const std::vector<std::string>& shared = {}, const std::string& hiddenFirst = "") {
  std::string workbook = std::string("<?xml version=\"1.0\"?><workbook xmlns=\"") + kMain + "\" xmlns:r=\"" +
                         kRel + "\"><sheets>";
  std::string rels =
      "<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  Parts parts;
  parts.emplace_back("_rels/.rels",
                     std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                 "relationships\"><Relationship Id=\"rId1\" Type=\"") +
                         kRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    // The number n ties three places together: the second sheet is rId2 here, rId2 in the
    // relations and sheet2.xml as a part. Names go in unescaped. Any text in hiddenFirst hides the
    // first sheet.
    workbook += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"" +
                (i == 0 && !hiddenFirst.empty() ? " state=\"hidden\"" : "") + "/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel + "/worksheet\" Target=\"worksheets/sheet" +
            n + ".xml\"/>";
    parts.emplace_back("xl/worksheets/sheet" + n + ".xml",
                       std::string("<?xml version=\"1.0\"?><worksheet xmlns=\"") + kMain + "\"><sheetData>" +
                           sheets[i].second + "</sheetData></worksheet>");
  }
  if (!shared.empty()) {
    rels += std::string("<Relationship Id=\"rIdS\" Type=\"") + kRel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    std::string sst = std::string("<sst xmlns=\"") + kMain + "\">";
    // The items are raw XML, so a caller passes a t element or runs of them. Their position, from
    // 0, is what a cell of type s refers to.
    for (const std::string& s : shared) sst += "<si>" + s + "</si>";
    parts.emplace_back("xl/sharedStrings.xml", sst + "</sst>");
  }
  // These two parts come last because the loop and the shared strings add to their text.
  parts.emplace_back("xl/workbook.xml", workbook + "</sheets></workbook>");
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
  return parts;
}

inline std::string Workbook(const std::string& sheetData, const std::vector<std::string>& shared = {}) {
  return ZipOf(WorkbookParts({{"Tabelle1", sheetData}}, shared));
}

}  // namespace zebri::batch::test
