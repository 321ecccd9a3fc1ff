/*
 * Builds file-drop blocks as byte strings and offers such bytes through a minimal IDataObject. The
 * wide and ANSI builders lay out the path list and leave the header to dropBlock. A receiver asks
 * QueryGetData whether the format fits and then fetches a fresh global-memory copy with GetData,
 * which runs the same check itself. Storing, enumerating and advising are refused.
 */
#include "tests/win32/drop_blocks.h"

#include <cstring>

namespace z80::test {

// filesOffset goes into the header unchecked, so it may point past the end of the block.
std::string dropBlock(DWORD filesOffset, bool wide, const std::string& after) {
    DROPFILES header{};
    header.pFiles = filesOffset;
    header.fWide = wide ? TRUE : FALSE;
    std::string block(reinterpret_cast<const char*>(&header), sizeof header);
    return block + after;
}

std::string wideDropBlock(const std::vector<std::wstring>& paths) {
    std::wstring list;
    for (const std::wstring& path : paths) list += path + L'\0';
    // Each path brought its own NUL; this extra one ends the list, so no paths at all give a
    // single NUL.
    list += L'\0';
    return dropBlock(
        sizeof(DROPFILES), true,
        std::string(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t)));
}

std::string ansiDropBlock(const std::vector<std::string>& paths) {
    std::string list;
    for (const std::string& path : paths) list += path + '\0';
    list += '\0';
    return dropBlock(sizeof(DROPFILES), false, list);
}

// The count starts at 1, a reference owned by the creator, who must call Release once.
OfferedData::OfferedData(CLIPFORMAT format, std::string bytes, bool fetchFails)
    : format_(format), bytes_(std::move(bytes)), fetchFails_(fetchFails) {}

HRESULT OfferedData::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
        *object = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG OfferedData::AddRef() {
    return ++references_;
}

ULONG OfferedData::Release() {
    // Kept in a local because the members are gone after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT OfferedData::QueryGetData(FORMATETC* format) {
    if (format == nullptr) return E_INVALIDARG;
    if (format->cfFormat != format_) return DV_E_FORMATETC;
    // tymed is a set of flags, so a request that accepts other media besides global memory passes
    // too.
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
    return S_OK;
}

HRESULT OfferedData::GetData(FORMATETC* format, STGMEDIUM* medium) {
    // Counted before any check, so refused and failing calls show in fetches() as well.
    ++fetches_;
    if (medium == nullptr) return E_INVALIDARG;
    const HRESULT offered = QueryGetData(format);
    if (offered != S_OK) return offered;
    if (fetchFails_) return E_UNEXPECTED;
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
    if (memory == nullptr) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(memory), bytes_.data(), bytes_.size());
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // With no release object named, the receiver owns the memory and frees it through
    // ReleaseStgMedium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

HRESULT OfferedData::GetDataHere(FORMATETC*, STGMEDIUM*) {
    return E_NOTIMPL;
}

HRESULT OfferedData::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out != nullptr) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
}

HRESULT OfferedData::SetData(FORMATETC*, STGMEDIUM*, BOOL) {
    return E_NOTIMPL;
}

// The out pointer is cleared even on refusal, so a caller does not pick up a stale interface.
HRESULT OfferedData::EnumFormatEtc(DWORD, IEnumFORMATETC** out) {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT OfferedData::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT OfferedData::DUnadvise(DWORD) {
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT OfferedData::EnumDAdvise(IEnumSTATDATA** out) {
    if (out != nullptr) *out = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

}  // namespace z80::test
