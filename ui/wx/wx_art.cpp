// Resources and fonts of the wx backend: bitmaps and the icon come from the program's own resources
// (BITMAP and ICON, linked in at build time); dialog fonts are the template's face or the nearest one
// installed.
#include <wx/fontenum.h>
#include <wx/mstream.h>

#include "resources/resources.h"
#include "ui/wx/wx_impl.h"

namespace ui::wx {
namespace {
std::optional<wxImage> ImageResource(const char* type, int id) {
  auto bytes = res::FindResource(type, id);
  if (!bytes || bytes->empty()) return std::nullopt;
  wxMemoryInputStream in(bytes->data(), bytes->size());
  wxImage image;
  {
    wxLogNull quiet;  // a broken resource is reported by returning nothing, not by a log window
    if (!image.LoadFile(in, wxBITMAP_TYPE_ANY) || !image.IsOk()) return std::nullopt;
  }
  return image;
}

// Faces the program asks for that a Linux desktop rarely has; fontconfig's own substitute otherwise.
wxString NearestFace(std::string_view face) {
  const wxString wanted = ToWx(std::string(face));
  if (wxFontEnumerator::IsValidFacename(wanted)) return wanted;
  return "Sans";
}
}  // namespace

wxString ToWx(const std::string& s) {
  wxString w = wxString::FromUTF8(s.c_str(), s.size());
  if (w.empty() && !s.empty()) w = wxString::From8BitData(s.c_str(), s.size());
  return w;
}

std::string FromWx(const wxString& s) { return s.utf8_string(); }

wxFont FontFor(const FontSpec& spec) {
  wxFontInfo info(wxSize(0, spec.height > 0 ? spec.height : 12));
  info.FaceName(NearestFace(spec.face));
  wxFont font(info);
  font.SetNumericWeight(spec.weight > 0 ? spec.weight : wxFONTWEIGHT_NORMAL);
  return font;
}

wxFont WxBackend::Impl::DialogFont(const DialogTemplate& t) {
  wxFont font(wxFontInfo(t.pointSize > 0 ? t.pointSize : 9).FaceName(NearestFace(t.fontFace)));
  // A "Black" face is a heavy cut of its family; keep that look when only the family is installed.
  if (t.fontFace.find("Black") != std::string_view::npos) font.SetWeight(wxFONTWEIGHT_BOLD);
  return font;
}

// Pixels per 4 horizontal and per 8 vertical dialog units: the average width of the letters and the
// height of a line of the dialog's font.
CSize WxBackend::Impl::BaseUnits(const DialogTemplate& t) {
  if (auto it = baseUnits.find(t.id); it != baseUnits.end()) return it->second;
  wxScreenDC dc;
  dc.SetFont(DialogFont(t));
  wxCoord width = 0;
  wxCoord height = 0;
  dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height);
  const CSize base{std::max(1, (width / 26 + 1) / 2), std::max(1, height)};
  baseUnits[t.id] = base;
  return base;
}

const wxBitmap& WxBackend::Impl::Bitmap(int resourceId) {
  auto it = bitmaps.find(resourceId);
  if (it == bitmaps.end()) {
    auto image = ImageResource("BITMAP", resourceId);
    it = bitmaps.emplace(resourceId, image ? wxBitmap(*image) : wxBitmap()).first;
  }
  return it->second;
}

const wxIconBundle& WxBackend::Impl::Icons(int resourceId) {
  auto it = icons.find(resourceId);
  if (it == icons.end()) {
    it = icons.emplace(resourceId, wxIconBundle()).first;
    if (auto image = ImageResource("ICON", resourceId)) {
      wxIcon icon;
      icon.CopyFromBitmap(wxBitmap(*image));
      it->second.AddIcon(icon);
    }
  }
  return it->second;
}

}  // namespace ui::wx
