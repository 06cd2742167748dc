// CFileExtractor: loads a firmware text (the designer's own file or the embedded image), reads its
// S-records or Intel HEX records, packs the three flash areas into transfer records and extracts the
// image's identity, version, boot identity and area sums. One object serves one load.
// Every operation returns 0 for success and 1 for failure and reports nothing itself, except the
// reader's "File unknown" notice for a hex record of an unknown type.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "firmware/firmware_record.h"
#include "firmware/image_notices.h"

namespace firmware {

class CFileExtractor {
 public:
  CFileExtractor() = default;
  virtual ~CFileExtractor() = default;
  CFileExtractor(const CFileExtractor&) = delete;
  CFileExtractor& operator=(const CFileExtractor&) = delete;

  // Loads, reads and packs an image into the three lists (order: middle, high, low).
  // A failure to obtain the text leaves the lists untouched.
  int LoadImage(RecordList& midList, RecordList& highList, RecordList& lowList, const std::string& ownFilePath,
                bool useOwnFile);

  // Obtains the text: the file named by m_ownFilePath when useOwnFile is set, else the embedded image.
  // A file larger than kMaxOwnFileBytes is refused before anything is read.
  int LoadText(bool useOwnFile);
  // Why the last LoadText could not read the designer's file, in a few words; empty when it could, or when
  // the text came from elsewhere.
  const std::string& LoadProblem() const { return m_loadProblem; }

  // The largest designer's file taken: the whole flash as text is under 1 MiB, so anything this large is
  // no image for the radio, and reading it would only risk the memory.
  static constexpr std::int64_t kMaxOwnFileBytes = 16 * 1024 * 1024;

  // Reads the text from the cursor on, appending one record per data record; 0 once a terminating record
  // is reached.
  int ParseRecords(RecordList& list);

  // Empties the lists, reads the text and packs each area (low, middle, high). Only records that can take
  // part in packing are kept while reading, so memory stays bounded by the areas' size, not the text's.
  int BuildAreas(RecordList& midList, RecordList& highList, RecordList& lowList);

  // Packs one area's parsed records into transfer records appended to transferList.
  int PackArea(const RecordList& parsedRecords, RecordList& transferList);

  // Accepts the image when its identification block carries the model's text; copies the version text.
  int CheckIdentity(const RecordList& highList, char (&version)[8]);

  // Copies the boot identity from the low area's record at 0x003F00.
  int ReadBootId(const RecordList& lowList, std::uint8_t (&bootId)[16]);

  // Sum of every byte from start through end, 0xFF for every byte no record writes. Always 0.
  int AreaSum(const RecordList& list, std::uint16_t& sum, std::int32_t start, std::int32_t end);

  // Scrambles or unscrambles length bytes in place with the build's keys (the transform is its own inverse).
  static void Descramble(char* buffer, std::int32_t length);

  // Where the reader's "File unknown" notice goes; null for nowhere. It must outlive the loads it serves.
  void SetNotices(ImageNotices* notices) { m_notices = notices; }

  // Installs a text directly, as LoadText would leave it (for tools and tests that hold a text in memory).
  void SetText(const char* text, std::int32_t length);

  // The text as the last LoadText or SetText left it, whole (unscrambled for the embedded image).
  std::string_view Text() const;

  // Why the last read, pack or identity check refused the image: the reason in a few words and where the
  // record to blame starts in the text (-1 when no one record is to blame). Empty when nothing was
  // refused. Only a program that asks sees it; the operations keep their results and boxes.
  struct Refusal {
    std::string reason;
    std::int32_t offset = -1;
  };
  const Refusal& LastRefusal() const { return m_refusal; }
  // The line of the text (from 1) holding the character at offset.
  int LineAt(std::int32_t offset) const;

 protected:
  // Steps of PackArea; each returns 0 on success and non-zero on failure.
  // StartRecord takes what fits of `current` into the open record and leaves the rest in it.
  int StartRecord(FirmwareRecord& current, std::optional<std::int32_t> floor);
  int AppendRecord(const FirmwareRecord& current);
  int CloseRecord(FirmwareRecord& current, FirmwareRecord& following);
  int FlushFullRecord();
  int FinishArea();

 private:
  int ParseSRecords(RecordList& list);
  int ParseIntelHex(RecordList& list);
  // Keeps one parsed record: in `list`, or while the areas are built in the list of its area.
  void Take(RecordList& list, const FirmwareRecord& record);
  int BuildAreasFromText(RecordList& midList, RecordList& highList, RecordList& lowList);
  bool SkipBlanks();
  bool SkipTo(char mark);
  bool ReadHexValue(int digits, std::uint32_t& value);
  bool CopyHexText(char* target, int characters);
  void SkipLeadingSpace();
  void Emit();
  // Notes why the image is refused (the first reason only) and returns 1, the operations' failure result.
  int Refuse(std::string reason, std::int32_t offset);
  int RefuseRecord(std::string reason) { return Refuse(std::move(reason), m_recordStart); }
  int StartFrom(FirmwareRecord& current, std::optional<std::int32_t> floor);

  // The parsed records of each area while BuildAreas reads the text (low, middle, high); null otherwise.
  RecordList* m_areaLists[3] = {};
  std::int32_t m_areaDataRecords = 0;  // records with data kept in the areas so far
  bool m_areasOverflow = false;        // more records with data than the areas have bytes

  std::unique_ptr<char[]> m_buffer;
  std::int32_t m_cursor = 0;  // offset into m_buffer
  std::int32_t m_recordStart = -1;  // offset of the record being read
  Refusal m_refusal;
  std::string m_ownFilePath;
  std::string m_loadProblem;
  ImageNotices* m_notices = nullptr;
  std::int32_t m_bufferLength = 0;

  // Working state of PackArea, alive for one area.
  FirmwareRecord m_open;
  RecordList* m_transferList = nullptr;
  std::int32_t m_emittedEnd = -1;  // end of the last transfer record emitted in this area
};

}  // namespace firmware
