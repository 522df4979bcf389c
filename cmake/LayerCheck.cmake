# Configure-time guard of the layers: the core targets never link Qt Widgets,
# directly or through anything they link. ombrexa_check_no_widgets() walks
# the link libraries and link interfaces of each named target (and of every
# target reached from it, imported Qt targets included) and stops the
# configuration with the path that leads to Qt Widgets. Imported targets are
# visible only in the folder that found them, so Qt is found once at the top
# level, before the folders are added.

# Names of link items hidden in generator expressions ($<LINK_ONLY:x>,
# $<$<CONFIG:Debug>:x>); a conditional item counts as linked.
function(_ombrexa_link_items target out)
  get_target_property(_type ${target} TYPE)
  set(_raw "")
  if(NOT _type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_imported ${target} IMPORTED)
    if(NOT _imported)
      get_target_property(_own ${target} LINK_LIBRARIES)
      if(_own)
        list(APPEND _raw ${_own})
      endif()
    endif()
  endif()
  get_target_property(_iface ${target} INTERFACE_LINK_LIBRARIES)
  if(_iface)
    list(APPEND _raw ${_iface})
  endif()
  set(_items "")
  foreach(item IN LISTS _raw)
    if(item MATCHES "\\$<")
      string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" _names "${item}")
      list(APPEND _items ${_names})
    else()
      list(APPEND _items ${item})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _items)
  set(${out} ${_items} PARENT_SCOPE)
endfunction()

# What the walk looks for: Qt Widgets, or with ombrexa_check_no_qt any Qt
# module at all.
function(_ombrexa_is_widgets item out)
  get_property(_any GLOBAL PROPERTY _OMBREXA_LAYER_ANY_QT)
  if(_any)
    if(item MATCHES "^Qt[0-9]*::" OR item MATCHES "(^|[/-])(lib)?Qt[0-9]*[A-Z]")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endif()
  if(item MATCHES "^Qt[0-9]*::Widgets(Private)?$" OR item MATCHES "(^|[/-])(lib)?Qt[0-9]*Widgets")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Depth-first walk; sets ${out} to the chain "a -> b -> Qt6::Widgets" or "".
function(_ombrexa_find_widgets target chain out)
  _ombrexa_is_widgets("${target}" _hit)
  if(_hit)
    set(${out} "${chain}" PARENT_SCOPE)
    return()
  endif()
  if(NOT TARGET ${target})
    if(target MATCHES "^Qt[0-9]*::")
      message(FATAL_ERROR "Layer check: ${chain} names ${target}, which is not found at "
        "the top level; add its component to find_package(Qt6 ...) in the top CMakeLists.txt.")
    endif()
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  get_target_property(_aliased ${target} ALIASED_TARGET)
  if(_aliased)
    set(target ${_aliased})
    _ombrexa_is_widgets("${target}" _hit)
    if(_hit)
      set(${out} "${chain}" PARENT_SCOPE)
      return()
    endif()
  endif()
  get_property(_seen GLOBAL PROPERTY _OMBREXA_LAYER_SEEN)
  if(target IN_LIST _seen)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _OMBREXA_LAYER_SEEN ${target})
  _ombrexa_link_items(${target} _items)
  foreach(item IN LISTS _items)
    _ombrexa_find_widgets("${item}" "${chain} -> ${item}" _found)
    if(_found)
      set(${out} "${_found}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Stops the configuration when one of the targets after the named arguments
# links what `any_qt` names (TRUE: any Qt library, FALSE: Qt Widgets); the
# message names the chain that brings `lib` in, then gives `rule`.
function(_ombrexa_check_targets any_qt what lib rule)
  set_property(GLOBAL PROPERTY _OMBREXA_LAYER_ANY_QT ${any_qt})
  foreach(t IN LISTS ARGN)
    if(NOT TARGET ${t})
      message(FATAL_ERROR "Layer check: the ${what} target ${t} does not exist.")
    endif()
    set_property(GLOBAL PROPERTY _OMBREXA_LAYER_SEEN "")
    _ombrexa_find_widgets(${t} ${t} _chain)
    if(_chain)
      message(FATAL_ERROR "Layer check: the ${what} target ${t} links ${lib} (${_chain}).\n${rule}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _OMBREXA_LAYER_ANY_QT FALSE)
endfunction()

function(ombrexa_check_no_widgets)
  _ombrexa_check_targets(FALSE core "Qt Widgets"
    "The core (${ARGN}) must run without a display and may use at most Qt Gui; widgets belong to gui/, report's preview and the layers above (docs/architecture.md)."
    ${ARGN})
endfunction()

# The plug-in's core (what the deliverables link) links no Qt at all, so that
# a script that only reads tables starts without loading it
# (plugin/core/ui_module.h).
function(ombrexa_check_no_qt)
  _ombrexa_check_targets(TRUE Qt-free Qt
    "The plug-in's deliverables load Qt only through the user-interface module (docs/architecture.md)."
    ${ARGN})
endfunction()
