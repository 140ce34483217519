#include "skin/engine/window_procedure.h"

#include <windows.h>
// The common controls header needs the base Windows types first.
#include <commctrl.h>

#include <optional>

#include "skin/engine/child_colours.h"
#include "skin/engine/drawing.h"
#include "skin/engine/engine.h"
#include "skin/engine/gdi.h"
#include "skin/engine/painters.h"

namespace vellumark::skin::engine {
namespace {

// Runs a piece of drawing, which must never let an exception reach the system.
template <typename Work>
void Safely(Work&& work) noexcept {
  try {
    work();
  } catch (...) {
    // What was not drawn keeps its previous look until the next paint.
  }
}

// Marks a window as being drawn by the engine for the length of a scope.
class Drawing {
 public:
  explicit Drawing(SkinnedWindow& skinned) : skinned_(skinned) { skinned_.painting = true; }
  ~Drawing() { skinned_.painting = false; }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;

 private:
  SkinnedWindow& skinned_;
};

bool OwnerDrawn(HWND list) {
  return (GetWindowLongW(list, GWL_STYLE) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Whether the engine paints the window's client area in full.
bool PaintsClient(const SkinnedWindow& skinned) {
  switch (skinned.kind) {
    case WindowKind::kPushButton:
    case WindowKind::kCheckBox:
    case WindowKind::kRadioButton:
    case WindowKind::kGroupBox:
    case WindowKind::kComboBox:
    case WindowKind::kTab:
    case WindowKind::kHeader:
    case WindowKind::kStatusBar:
      return true;
    case WindowKind::kListBox:
    case WindowKind::kComboList:
      return !OwnerDrawn(skinned.window);  // an owner-drawn list is drawn by its owner
    default:
      return false;
  }
}

bool TracksHot(WindowKind kind) {
  return kind == WindowKind::kPushButton || kind == WindowKind::kCheckBox ||
         kind == WindowKind::kRadioButton || kind == WindowKind::kComboBox;
}

bool HasTitleBar(const SkinnedWindow& skinned) {
  if (skinned.kind != WindowKind::kFrame && skinned.kind != WindowKind::kDialog) return false;
  const LONG style = GetWindowLongW(skinned.window, GWL_STYLE);
  // A menu bar stays the system's, and so does the frame around it.
  return !(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION && !GetMenu(skinned.window);
}

// Messages after which a control may have drawn itself directly, outside WM_PAINT, in the system's
// look; the engine draws it again at once.
bool DrawsItselfAfter(WindowKind kind, UINT message) {
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_UPDATEUISTATE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CAPTURECHANGED:
    case WM_SIZE:
      return true;
    default:
      break;
  }
  switch (kind) {
    case WindowKind::kPushButton:
    case WindowKind::kCheckBox:
    case WindowKind::kRadioButton:
    case WindowKind::kGroupBox:
      return message == BM_SETSTATE || message == BM_SETCHECK || message == BM_CLICK ||
             message == BM_SETSTYLE || (message == WM_MOUSEMOVE && GetCapture() != nullptr);
    case WindowKind::kComboBox:
      return message == CB_SETCURSEL || message == CB_SELECTSTRING || message == CB_SHOWDROPDOWN ||
             message == CB_RESETCONTENT || message == CB_DELETESTRING || message == CB_SETITEMHEIGHT ||
             message == WM_COMMAND || message == WM_CHAR || message == WM_MOUSEWHEEL;
    case WindowKind::kTab:
      return message == TCM_SETCURSEL || message == TCM_INSERTITEMW || message == TCM_DELETEITEM;
    case WindowKind::kHeader:
      return message == WM_MOUSEMOVE || message == WM_MOUSELEAVE || message == HDM_SETITEMW ||
             message == HDM_INSERTITEMW || message == HDM_LAYOUT;
    case WindowKind::kStatusBar:
      return message == SB_SETTEXTW || message == SB_SETTEXTA || message == SB_SETPARTS ||
             message == SB_SIMPLE;
    case WindowKind::kListBox:
    case WindowKind::kComboList:
      // Selection and caret changes; new items and scrolling go through WM_PAINT.
      return message == WM_MOUSEMOVE || message == WM_CHAR || message == WM_TIMER || message == LB_SETSEL ||
             message == LB_SETCURSEL || message == LB_SETCARETINDEX || message == LB_SELITEMRANGE ||
             message == LB_SELITEMRANGEEX || message == LB_SELECTSTRING;
    default:
      return false;
  }
}

// Messages after which a field's scroll bars are sure to be as the engine drew them. The system
// draws a scroll bar itself whenever a control sets its scroll information, changed or not, and
// controls do that in answer to most messages; these are the frequent ones that only ask.
bool LeavesScrollBarsAlone(UINT message) {
  switch (message) {
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_GETDLGCODE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_NCCALCSIZE:
    case WM_QUERYUISTATE:
    case WM_GETOBJECT:
    case WM_WINDOWPOSCHANGING:
    case WM_GETMINMAXINFO:
    case WM_PRINT:
    case WM_PRINTCLIENT:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_GETCOUNT:
    case LB_GETSEL:
    case LB_GETSELCOUNT:
    case LB_GETSELITEMS:
    case LB_GETCURSEL:
    case LB_GETCARETINDEX:
    case LB_GETITEMRECT:
    case LB_GETTOPINDEX:
    case LB_GETITEMDATA:
    case LB_GETITEMHEIGHT:
    case TVM_GETITEMW:
    case TVM_GETNEXTITEM:
    case TVM_GETCOUNT:
    case TVM_GETITEMRECT:
    case TVM_HITTEST:
    case LVM_GETITEMCOUNT:
    case LVM_GETNEXTITEM:
    case LVM_GETITEMSTATE:
    case LVM_GETITEMW:
    case LVM_GETITEMTEXTW:
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT:
    case LVM_HITTEST:
    case LVM_GETCOLUMNWIDTH:
    case LVM_GETHEADER:
    case LVM_GETTOPINDEX:
    case LVM_GETCOUNTPERPAGE:
    case EM_GETSEL:
    case EM_GETLINECOUNT:
    case EM_GETLINE:
    case EM_LINELENGTH:
    case EM_LINEINDEX:
      return true;
    default:
      return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
  }
}

// Title bars that the system draws directly: on new text or icon, and while it tracks a click on the
// title bar's buttons.
bool DrawsTitleBarAfter(UINT message) {
  return message == WM_SETTEXT || message == WM_SETICON || message == WM_NCLBUTTONDOWN ||
         message == WM_NCLBUTTONUP || message == WM_SYSCOMMAND || message == WM_NCRBUTTONDOWN;
}

void PaintClient(SkinnedWindow& skinned, HDC dc, const Palette& palette) {
  const Drawing drawing(skinned);
  Safely([&] {
    switch (skinned.kind) {
      case WindowKind::kPushButton:
        PaintPushButton(skinned.window, dc, palette, skinned.hot);
        break;
      case WindowKind::kCheckBox:
        PaintCheckBox(skinned.window, dc, palette, false, skinned.hot);
        break;
      case WindowKind::kRadioButton:
        PaintCheckBox(skinned.window, dc, palette, true, skinned.hot);
        break;
      case WindowKind::kGroupBox:
        PaintGroupBox(skinned.window, dc, palette);
        break;
      case WindowKind::kComboBox:
        PaintComboBox(skinned.window, dc, palette, skinned.hot);
        break;
      case WindowKind::kTab:
        PaintTab(skinned.window, dc, palette);
        break;
      case WindowKind::kHeader:
        PaintHeader(skinned.window, dc, palette);
        break;
      case WindowKind::kStatusBar:
        PaintStatusBar(skinned.window, dc, palette);
        break;
      case WindowKind::kListBox:
      case WindowKind::kComboList:
        PaintListBox(skinned.window, dc, palette);
        break;
      default:
        break;
    }
  });
}

void RepaintClient(SkinnedWindow& skinned, const Palette& palette) {
  if (!IsWindowVisible(skinned.window)) return;
  const WindowDc dc(skinned.window, WindowDc::Area::kClient);
  if (dc.get()) PaintClient(skinned, dc.get(), palette);
}

void PaintFrame(SkinnedWindow& skinned, const Palette& palette) {
  const Drawing drawing(skinned);
  Safely([&] { PaintFieldFrame(skinned.window, palette); });
}

void PaintTitleBar(SkinnedWindow& skinned, const Palette& palette) {
  const Drawing drawing(skinned);
  Safely([&] { PaintCaptionAndFrame(skinned.window, palette, skinned.active); });
}

// Messages the engine answers itself, or answers around the window's own procedure. No answer:
// the window's procedure runs as usual.
std::optional<LRESULT> Before(Engine& engine, SkinnedWindow& skinned, const Palette& palette, UINT message,
                              WPARAM wparam, LPARAM lparam) {
  const HWND window = skinned.window;
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return ColourChild(message, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam), palette);
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (!header || header->code != static_cast<UINT>(NM_CUSTOMDRAW) || engine.Answering(lparam)) break;
      const SkinnedWindow* child = engine.Find(header->hwndFrom);
      if (!child || (child->kind != WindowKind::kTree && child->kind != WindowKind::kListView)) break;
      const WindowKind child_kind = child->kind;
      LRESULT answer;
      {
        const Answering answering(engine, lparam);
        answer = DefSubclassProc(window, message, wparam, lparam);
      }
      const Palette* now = engine.palette();  // the owner's answer may have changed the skin
      return now ? ColourCustomDraw(child_kind, *reinterpret_cast<NMCUSTOMDRAW*>(lparam), answer, *now)
                 : answer;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
      if (!item || item->CtlType != ODT_LISTBOX || engine.Answering(lparam)) break;
      const SkinnedWindow* child = engine.Find(item->hwndItem);
      if (!child || child->kind != WindowKind::kListBox) break;
      DRAWITEMSTRUCT skinned_item = SkinnedListItem(*item, palette);
      const Answering answering(engine, reinterpret_cast<LPARAM>(&skinned_item));
      return DefSubclassProc(window, message, wparam, reinterpret_cast<LPARAM>(&skinned_item));
    }
    default:
      break;
  }

  if (PaintsClient(skinned)) {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;  // the paint covers everything
      case WM_PAINT: {
        const PaintScope paint(window);
        if (paint.get()) PaintClient(skinned, paint.get(), palette);
        return 0;
      }
      case WM_PRINTCLIENT:
        PaintClient(skinned, reinterpret_cast<HDC>(wparam), palette);
        return 0;
      default:
        break;
    }
  }
  if (HasSkinnedFrame(skinned.kind) && message == WM_NCPAINT) {
    PaintFrame(skinned, palette);
    return 0;
  }
  if (skinned.kind == WindowKind::kFrame || skinned.kind == WindowKind::kDialog) {
    if (message == WM_ERASEBKGND) {
      RECT client{};
      GetClientRect(window, &client);
      Fill(reinterpret_cast<HDC>(wparam), client, palette.brush(Colour::kWindow));
      return 1;
    }
    if (HasTitleBar(skinned)) {
      if (message == WM_NCPAINT) {
        PaintTitleBar(skinned, palette);
        return 0;
      }
      if (message == WM_NCACTIVATE) {
        skinned.active = wparam != FALSE;
        // -1 asks the system to note the state without drawing the title bar itself.
        const LRESULT answer = DefSubclassProc(window, message, wparam, -1);
        if (const Palette* now = engine.palette(); now && !skinned.retired) PaintTitleBar(skinned, *now);
        return answer;
      }
    }
  }
  return std::nullopt;
}

// After the window's own procedure: draws again whatever it may have drawn in the system's look.
void After(Engine& engine, SkinnedWindow& skinned, UINT message, WPARAM wparam) {
  const Palette* palette = engine.palette();
  if (!palette || skinned.retired || skinned.painting) return;
  const HWND window = skinned.window;
  if (message == WM_CREATE) engine.Created(skinned);
  // Controls handle WM_SETREDRAW themselves, so the window stays visible while it draws nothing.
  if (message == WM_SETREDRAW) skinned.redraw_off = wparam == FALSE;
  if (skinned.redraw_off || !IsWindowVisible(window)) return;
  bool repaint = false;
  if (TracksHot(skinned.kind)) {
    if (message == WM_MOUSEMOVE && !skinned.hot) {
      skinned.hot = true;
      TRACKMOUSEEVENT leave{sizeof leave, TME_LEAVE, window, 0};
      TrackMouseEvent(&leave);
      repaint = true;
    } else if (message == WM_MOUSELEAVE && skinned.hot) {
      skinned.hot = false;
      repaint = true;
    }
  }
  if (PaintsClient(skinned) && (repaint || DrawsItselfAfter(skinned.kind, message))) {
    RepaintClient(skinned, *palette);
  }
  if (HasSkinnedFrame(skinned.kind) && !LeavesScrollBarsAlone(message)) PaintFrame(skinned, *palette);
  if (DrawsTitleBarAfter(message) && HasTitleBar(skinned)) PaintTitleBar(skinned, *palette);
}

}  // namespace

LRESULT CALLBACK SkinWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR data) {
  Engine& engine = Engine::Instance();
  const Nesting nesting(engine);
  auto& skinned = *reinterpret_cast<SkinnedWindow*>(data);
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(window, SkinWindowProc, kSubclassId);
    engine.Forget(window);
    return DefSubclassProc(window, message, wparam, lparam);
  }
  const Palette* palette = engine.palette();
  if (!palette || skinned.retired) return DefSubclassProc(window, message, wparam, lparam);
  std::optional<LRESULT> answer;
  Safely([&] { answer = Before(engine, skinned, *palette, message, wparam, lparam); });
  if (answer) return *answer;
  const LRESULT result = DefSubclassProc(window, message, wparam, lparam);
  Safely([&] { After(engine, skinned, message, wparam); });
  return result;
}

}  // namespace vellumark::skin::engine
