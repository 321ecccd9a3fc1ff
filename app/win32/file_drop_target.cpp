#include "app/win32/file_drop_target.h"

#include <string>
#include <vector>

#include "app/drop_rules.h"
#include "app/win32/queued_events.h"

namespace z80::win32 {
namespace {

// COM objects end through Release, never through a pointer to their interface, so
// IDropTarget has no virtual destructor by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class FileDropTarget final : public IDropTarget {
  public:
    FileDropTarget(CLIPFORMAT format, DWORD actions) : format_(format), actions_(actions) {}
    FileDropTarget(const FileDropTarget&) = delete;
    FileDropTarget& operator=(const FileDropTarget&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *object = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        if (effect == nullptr) return E_INVALIDARG;
        FORMATETC wanted = formatWanted();
        const bool offered = data != nullptr && data->QueryGetData(&wanted) == S_OK;
        accepted_ = drop::acceptsDrag(offered, *effect & actions_);
        *effect = answer(*effect);
        return S_OK;
    }

    // Held keys are ignored on purpose: Ctrl, Shift or Alt never make the drop a move
    // or a link.
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        if (effect == nullptr) return E_INVALIDARG;
        *effect = answer(*effect);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragLeave() override {
        accepted_ = false;
        return S_OK;
    }

    // The dropped data is the source's only until this returns: it is copied here and
    // decoded later, by the event loop.
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        if (effect == nullptr) return E_INVALIDARG;
        const bool accepted = accepted_;
        accepted_ = false;
        std::string copy;
        if (!accepted || data == nullptr || !copyDroppedBlock(*data, copy)) {
            *effect = DROPEFFECT_NONE;
            return S_OK;
        }
        queueAndWake(EventKind::FilesDropped, std::move(copy));
        *effect = drop::effectFor(true, *effect & actions_);
        return S_OK;
    }

  private:
    ~FileDropTarget() = default;

    FORMATETC formatWanted() const {
        return FORMATETC{format_, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    }
    DWORD answer(DWORD allowedBySource) const {
        return drop::effectFor(accepted_, allowedBySource & actions_);
    }

    bool copyDroppedBlock(IDataObject& data, std::string& copy) const {
        FORMATETC wanted = formatWanted();
        STGMEDIUM medium{};
        if (FAILED(data.GetData(&wanted, &medium))) return false;
        bool copied = false;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
            const SIZE_T size = GlobalSize(medium.hGlobal);
            if (const void* bytes = GlobalLock(medium.hGlobal)) {
                copy.assign(static_cast<const char*>(bytes), size);
                GlobalUnlock(medium.hGlobal);
                copied = true;
            }
        }
        ReleaseStgMedium(&medium);
        return copied;
    }

    const CLIPFORMAT format_;
    const DWORD actions_;
    ULONG references_ = 1;
    bool accepted_ = false;
};
#pragma GCC diagnostic pop

struct Registration {
    HWND window;
    IDropTarget* target;
};
std::vector<Registration> registrations;

// Registers target for window in place of the window's own drop target, if any.
HRESULT registerInPlace(HWND window, IDropTarget* target) {
    HRESULT result = RegisterDragDrop(window, target);
    if (result == DRAGDROP_E_ALREADYREGISTERED) {
        // The control's own handler (for dragged text) goes; ours takes its place, once.
        // Under Wine revoking may report "not registered": nothing is lost then.
        RevokeDragDrop(window);
        result = RegisterDragDrop(window, target);
    }
    return result;
}

}  // namespace

bool registerFileDrop(HWND window, CLIPFORMAT format, DWORD actions) {
    if (window == nullptr || fileDropTargetOf(window) != nullptr) return false;
    IDropTarget* target = new FileDropTarget(format, actions);
    if (FAILED(registerInPlace(window, target))) {
        target->Release();
        return false;
    }
    registrations.push_back({window, target});  // OLE holds its own reference
    return true;
}

void moveFileDrop(HWND from, HWND to) {
    for (Registration& r : registrations) {
        if (r.window != from) continue;
        RevokeDragDrop(from);
        // A failure leaves the new window without drops, as a failed registration does.
        if (FAILED(registerInPlace(to, r.target))) to = nullptr;
        r.window = to;
        return;
    }
}

void revokeFileDrops() {
    for (const Registration& r : registrations) {
        RevokeDragDrop(r.window);
        r.target->Release();
    }
    registrations.clear();
}

IDropTarget* fileDropTargetOf(HWND window) {
    for (const Registration& r : registrations)
        if (r.window == window) return r.target;
    return nullptr;
}

}  // namespace z80::win32
