// The one-line causes of a failed Write, built from what the link saw on the line (its last read and write,
// the speeds of its last hunt) and from what the steps know (the block, the record, the area, the sums). The
// window never shows them; the command line prints one after the system's message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/radio_com.h"
#include "update/write_observer.h"

namespace update {

// Why the last read got less than it wanted, or what it got instead of an ACK: "no answer within 3000 ms",
// "answered 0x15 (NAK)", "10 of 16 bytes within 1000 ms", "line hung up".
std::string ReadProblem(const radio_link::CCom::ReadNote& read);
// Why a write failed: "write stalled", "line hung up", or the device's own words.
std::string WriteProblem(platform::SerialError error);
// The problem of an exchange that just failed: the write when it failed, else the read.
std::string ExchangeProblem(const radio_link::CCom& link);

// Why a speed hunt ended without synchronisation, with the speeds tried and the loader's answer at each.
std::string HuntCause(const std::vector<radio_link::HuntStep>& hunt, const radio_link::CCom& link);
// Why the identification failed: a short block, or a link seed not acknowledged.
std::string IdentifyCause(const radio_link::CCom& link);
// A model identity that this image does not accept, and the ones it does.
std::string ModelCause(const std::uint8_t* identity16, const char* imageVersion8, int hiddenLevel);

// The radio's identification as a front end shows it: model text (printable characters of bytes 0 to 7,
// "(blank)" for none, with a note when bytes 8 to 15 are not blank) and the serial, bytes 32 to 43: as text
// when every byte is printable ASCII, the way it is printed on the radio's label, otherwise in hex so that no
// byte is lost.
std::string ModelText(const std::uint8_t* identity16);
std::string SerialText(const std::uint8_t* identity48);
// A boot identity answer as text: its printable characters, "(blank)" when every byte is 0xFF.
std::string BootIdText(const std::uint8_t* answer16);

// The places a stop line names, by stage and detail ("during the erase of the middle and high areas").
std::string StagePlace(Stage stage, const std::string& detail);

// Hex of a 24-bit address as the log and the causes write it: 0x012A00.
std::string Address(std::int32_t address);

}  // namespace update
