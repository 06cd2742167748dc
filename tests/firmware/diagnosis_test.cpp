// The reader's diagnosis: for each way a text is refused, the line of the record to blame and the reason,
// beside an unchanged result. The S-record cases of a whole image are in tests/build/bad_firmware.py.
#include <gtest/gtest.h>

#include <string>

#include "firmware/diagnosis.h"
#include "tests/firmware/texts.h"

namespace firmware_test {
namespace {

// Gives an extractor one refused text at a time and compares the line and the whole reason of its
// diagnosis with a table of S-record and Intel HEX cases. The table's entries reach the one test
// body through GetParam, which parses first and then asks the same extractor for the diagnosis. A
// separate test covers a file that cannot be read and how a diagnosis is put into text.
struct DiagnosisCase {
  const char* name;
  std::string text;
  int line;  // 0: no one line is to blame
  const char* reason;
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// DiagnosisCase; without it a failing case is printed as raw bytes.
void PrintTo(const DiagnosisCase& c, std::ostream* os) { *os << c.name; }

class DiagnosisTable : public ::testing::TestWithParam<DiagnosisCase> {};

TEST_P(DiagnosisTable, NamesTheLineAndTheReason) {
  const DiagnosisCase& c = GetParam();
  firmware::CFileExtractor extractor;
  extractor.SetText(c.text.data(), static_cast<std::int32_t>(c.text.size()));
  firmware::RecordList list;
  EXPECT_EQ(extractor.ParseRecords(list), 1);
  const char version[8] = {};
  // The text is not passed again: line and reason come from what ParseRecords left in the
  // extractor, so the parse must run first.
  const firmware::Diagnosis d = firmware::DiagnosisOf(extractor, false, version, false);
  EXPECT_EQ(d.line, c.line);
  EXPECT_EQ(d.reason, c.reason);
}

const std::string kHexHead = HexLine(4, 0, {0x00, 0x00});

INSTANTIATE_TEST_SUITE_P(
    Reader, DiagnosisTable,
    ::testing::Values(
        DiagnosisCase{"SChecksum", kS0 + S2(0x4000, Ramp(4)) + S2(0x4004, Ramp(4), 1) + kS8, 3,
                      "checksum 0xAE does not match the record's bytes (0xAD)"},
        DiagnosisCase{"SOverlong", kS0 + "S28500400000\n" + kS8, 2, "129 data bytes in one record, more than 128"},
        DiagnosisCase{"SAddressZero", kS0 + S2(0, Ramp(4)) + kS8, 2,
                      "address 0x000000 is outside the flash (0x000001 to 0x0FFFFF)"},
        DiagnosisCase{"SBeforeHeader", S2(0x4000, Ramp(4)) + kS8, 1, "an S2 data record before the S0 header"},
        DiagnosisCase{"SSecondHeader", kS0 + "\n\n" + kS0 + kS8, 4, "a second S0 header"},
        DiagnosisCase{"SCutShort", kS0 + "S2080040", 2, "the text ends inside this record"},
        DiagnosisCase{"NeitherForm", "\n  hello\n", 2,
                      "neither S-records nor Intel HEX: the first record must start with \"S\" or \":\""},
        DiagnosisCase{"Empty", " \n \n", 0, "the file is empty"},
        DiagnosisCase{"HexChecksum", kHexHead + HexLine(0, 0x4000, Ramp(4), 2) + kHexEnd, 2,
                      "checksum 0xB8 does not match the record's bytes (0xB6)"},
        DiagnosisCase{"HexRecordType", kHexHead + HexLine(6, 0, {}) + kHexEnd, 2,
                      "record type 06: only types 00 to 05 are read"},
        DiagnosisCase{"HexBeyondHigh", kHexHead + HexLine(4, 0, {0x00, 0x02}) + HexLine(0, 0, Ramp(4)) + kHexEnd, 3,
                      "address 0x020000 is beyond the high area's end 0x01FFFF"},
        DiagnosisCase{"HexNoEnd", kHexHead + HexLine(0, 0x4000, Ramp(4)), 0,
                      "the text ends before its end-of-file record (type 01)"}),
    CaseName{});

TEST(Diagnosis, ALoadProblemIsTheReasonAndTheTextIsNamedAsCompilersDo) {
  // The rest of the reason is the system's own text for the error.
  const firmware::Diagnosis missing = firmware::DiagnoseFile("/nonexistent/fw.mot");
  EXPECT_FALSE(missing.valid);
  EXPECT_EQ(missing.reason.rfind("cannot read the file: ", 0), 0u) << missing.reason;
  EXPECT_GT(missing.reason.size(), std::string("cannot read the file: ").size());
  EXPECT_EQ(missing.line, 0);
  EXPECT_EQ(firmware::DiagnosisText("fw.mot", missing), "fw.mot: " + missing.reason);
  firmware::Diagnosis onLine;
  onLine.line = 12;
  onLine.reason = "why";
  EXPECT_EQ(firmware::DiagnosisText("fw.mot", onLine), "fw.mot:12: why");
}

}  // namespace
}  // namespace firmware_test
