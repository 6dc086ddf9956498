#pragma once
// The small result codes of the camera's operations, numbered as the first platform's
// callers of them know them.

#include <QtGlobal>

namespace capture {

using HRESULT = qint32;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

}  // namespace capture
