cmake_policy(SET CMP0057 NEW)
# Run by wayfold_layer(): what a file of the layer may include, and nothing
# else. Every file: the project headers of its layer and of the layers below
# it, the C++ standard library's, and the compiler's SSE2 intrinsics (used
# where the compiler targets SSE2). A file written for one system also that
# system's headers: POSIX's in *_posix.cpp and qt/ (the Linux window and its
# entry points), Windows' in *_windows.cpp and win32/; and the Qt window's
# files (the layer whose toolkit is qt) Qt's and its display's; a layer's files
# the headers of a library its own line names (SYSTEM_HEADERS). System header
# names are compared without regard to case: <Windows.h> is <windows.h>.
include(${RULES})

set(standard_headers
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
    climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
    cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution filesystem format
    forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream iterator latch
    limits list locale map memory memory_resource mutex new numbers numeric optional ostream queue random ranges
    ratio regex scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept
    stop_token streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
    unordered_map unordered_set utility valarray variant vector version)
set(compiler_headers emmintrin.h)
set(windows_headers
    windows.h shellapi.h shlobj.h shobjidl.h shlwapi.h commctrl.h knownfolders.h objbase.h oleacc.h winuser.h winbase.h
    winver.h io.h direct.h conio.h tlhelp32.h)
set(posix_headers "^(unistd|fcntl|dirent|iconv|langinfo|locale|pwd|poll|termios|dlfcn|spawn|signal|sys/[a-z_]+)\\.h$")
set(toolkit_headers "^(Q[A-Za-z]*|xcb/[a-z_]+\\.h|wayland-[a-z-]+\\.h)$")

set(failures "")
foreach(file IN LISTS FILES)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH shown ${ROOT} ${file})
    set(system "")
    if(shown MATCHES "_windows\\.cpp$" OR shown MATCHES "^win32/")
        set(system windows)
    elseif(shown MATCHES "_posix\\.cpp$" OR shown MATCHES "^qt/")
        set(system posix)
    endif()
    foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(header ${CMAKE_MATCH_1})
            if(NOT header IN_LIST VISIBLE)
                string(APPEND failures "  ${shown} includes \"${header}\", which is not of ${LAYER} or a layer below it\n")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            set(header ${CMAKE_MATCH_1})
            string(TOLOWER "${header}" lower)
            if(header IN_LIST standard_headers OR header IN_LIST compiler_headers)
                continue()
            elseif(system STREQUAL "windows" AND lower IN_LIST windows_headers)
                continue()
            elseif(system STREQUAL "posix" AND lower MATCHES "${posix_headers}")
                continue()
            elseif(TOOLKIT STREQUAL "qt" AND header MATCHES "${toolkit_headers}")
                continue()
            elseif(header IN_LIST SYSTEM_HEADERS)
                continue()
            endif()
            if(header MATCHES "${toolkit_headers}")
                string(APPEND failures "  ${shown} includes <${header}>: the toolkit belongs to the Qt window alone\n")
            elseif(lower IN_LIST windows_headers)
                string(APPEND failures "  ${shown} includes <${header}>: Windows' headers belong in *_windows.cpp and win32/\n")
            elseif(lower MATCHES "${posix_headers}")
                string(APPEND failures "  ${shown} includes <${header}>: POSIX headers belong in *_posix.cpp and qt/\n")
            else()
                string(APPEND failures "  ${shown} includes <${header}>, which is neither the standard library's nor of its system\n")
            endif()
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "${LAYER}: a file includes what its place may not:\n${failures}")
endif()
file(TOUCH ${STAMP})
