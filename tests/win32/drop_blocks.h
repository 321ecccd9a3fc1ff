#pragma once

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <string>
#include <vector>

// CF_HDROP blocks built from readable parts, and a data object of our own that offers
// one such block (or text) the way a drag source does.

namespace z80::test {

// A DROPFILES header followed by the paths, each NUL-terminated, and the empty path
// that ends the list.
std::string wideDropBlock(const std::vector<std::wstring>& paths);
std::string ansiDropBlock(const std::vector<std::string>& paths);

// A header of its own making followed by raw bytes.
std::string dropBlock(DWORD filesOffset, bool wide, const std::string& after);

// COM objects end through Release, so IDataObject has no virtual destructor by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// Offers the data in one clipboard format as global memory. fetchFails makes GetData
// fail while QueryGetData still says yes, as a source that has gone away would.
class OfferedData final : public IDataObject {
  public:
    OfferedData(CLIPFORMAT format, std::string bytes, bool fetchFails = false);
    OfferedData(const OfferedData&) = delete;
    OfferedData& operator=(const OfferedData&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC** out) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** out) override;

    int fetches() const { return fetches_; }

  private:
    ~OfferedData() = default;
    const CLIPFORMAT format_;
    const std::string bytes_;
    const bool fetchFails_;
    ULONG references_ = 1;
    int fetches_ = 0;
};
#pragma GCC diagnostic pop

}  // namespace z80::test
