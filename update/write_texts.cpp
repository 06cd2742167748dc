#include "update/write_texts.h"

#include <algorithm>

namespace update {
namespace {
constexpr ResultCodeInfo kResultCodes[] = {
    {ERR_NONE, "ERR_NONE", nullptr},
    {ERR_PORT_OPEN, "ERR_PORT_OPEN", kPortOpenErrorText},
    {ERR_PORT_CLOSE, "ERR_PORT_CLOSE", nullptr},
    {ERR_SYNC, "ERR_SYNC", nullptr},
    {ERR_MODEL, "ERR_MODEL", kModelErrorText},
    {ERR_RESPONSE, "ERR_RESPONSE", nullptr},
    {ERR_CANCELED, "ERR_CANCELED", nullptr},
};
}  // namespace

std::span<const ResultCodeInfo> ResultCodeTable() { return kResultCodes; }

const ResultCodeInfo* FindResultCode(int code) {
  const auto* it = std::find_if(std::begin(kResultCodes), std::end(kResultCodes),
                                [code](const ResultCodeInfo& row) { return row.code == code; });
  return it == std::end(kResultCodes) ? nullptr : it;
}

const char* WriteErrorText(int code) {
  const ResultCodeInfo* row = FindResultCode(code);
  return row != nullptr && row->text != nullptr ? row->text : kGenericErrorText;
}

}  // namespace update
