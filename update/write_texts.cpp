/*
 * Maps a Write's result code to its error text through one constant table that the lookups search
 * by code.
 */
#include "update/write_texts.h"

#include <algorithm>

namespace update {
namespace {
constexpr ResultCodeInfo kResultCodes[] = {
    {radio_link::ERR_NONE, "radio_link::ERR_NONE", nullptr},
    {radio_link::ERR_PORT_OPEN, "radio_link::ERR_PORT_OPEN", kPortOpenErrorText},
    {radio_link::ERR_PORT_CLOSE, "radio_link::ERR_PORT_CLOSE", nullptr},
    {radio_link::ERR_SYNC, "radio_link::ERR_SYNC", nullptr},
    {radio_link::ERR_MODEL, "radio_link::ERR_MODEL", kModelErrorText},
    {radio_link::ERR_RESPONSE, "radio_link::ERR_RESPONSE", nullptr},
    {radio_link::ERR_CANCELED, "radio_link::ERR_CANCELED", nullptr},
};
}  // namespace

// The span views the static table without copying it, so it stays valid for the whole run.
std::span<const ResultCodeInfo> ResultCodeTable() { return kResultCodes; }

const ResultCodeInfo* FindResultCode(int code) {
  const auto* it = std::find_if(std::begin(kResultCodes), std::end(kResultCodes),
                                [code](const ResultCodeInfo& row) { return row.code == code; });
  return it == std::end(kResultCodes) ? nullptr : it;
}

const char* WriteErrorText(int code) {
  const ResultCodeInfo* row = FindResultCode(code);
  // Two cases fall back to the generic text: an unknown code, and a row with a null text such as
  // ERR_SYNC. ERR_NONE does too, so ask only after a failure.
  return row != nullptr && row->text != nullptr ? row->text : kGenericErrorText;
}

}  // namespace update
