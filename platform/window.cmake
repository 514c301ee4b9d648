# The windowing half of the class library: application object, forms read from form
# resources, controls, dialogs, component registration; and the program entry.

# The form-text parser is plain C++ and has its own library, so that it can be tested alone.
add_library(formtext STATIC ${CMAKE_CURRENT_LIST_DIR}/FormParser.cpp)
target_include_directories(formtext PUBLIC ${PROJECT_SOURCE_DIR})

target_sources(platform PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ComponentRegistration.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FormReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/FramePacer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/TApplication.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/TButton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/TControl.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/TForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/TImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/TOpenDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/TWinControl.cpp
)
target_link_libraries(platform PUBLIC formtext)

# main(): creates the toolkit's application and the application object, calls WinMain.
add_library(platform_main STATIC ${CMAKE_CURRENT_LIST_DIR}/qt/main.cpp)
target_link_libraries(platform_main PUBLIC platform PRIVATE Qt6::Widgets)

include(${CMAKE_CURRENT_LIST_DIR}/FormResource.cmake)
