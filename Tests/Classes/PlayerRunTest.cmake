# Plays a bundle with kestrom-player and checks what it printed and left.
#   -DPLAYER=<program> -DBUNDLE=<folder> -DWORK=<scratch folder> -DCASE=<case>
#   -DCHECK=<png-sample-check>
# Cases:
#   demo          5 frames headless: status 0; the launch, capability and
#                 terminate lines in order; no GL error; a 640 x 960 RGB PNG
#                 whose background is the camera's colour, the cube's lit face
#                 the fixed-function colour of its material, light and
#                 ambient, and its face turned away ambient only; a row
#                 of batched sprites and a state sprite; the GUI layer's
#                 caption and panel over them.
#   no-bundle, no-data, no-managed, no-maindata, truncated-maindata, no-gl:
#                 status 1 with the failing step's line (and, without Data
#                 or Managed, the line naming the missing folder first).
#   input         recorded life-cycle events reach the delegate in order.
#   touch-pad     a recorded touch pressed and dragged on the demo's touch
#                 pad (a sprite control): the UI input manager delivers it and
#                 the pad is tinted gold in the last frame, and in the shot of
#                 the frame the touch began (a shot shows its own frame).
#   gui-window    a recorded touch drags the demo's GUILayout window by its
#                 body: the window is drawn at its new place, its old place
#                 shows the camera's colour.
#   damaged-assembly the engine assembly's string heap cut to one byte, so
#                 every name lies past it: status 1, the file named, before
#                 the runtime reads it.
#   damaged-shared-assets, no-shared-assets: the first level's shared assets
#                 truncated or removed: status 0, the file named (once).
#   bad-option    status 2 with the usage.
#   help          --help: status 0 with the usage, nothing played.
#   input-refused a script whose screenshot has no --screenshot folder:
#                 status 2 with its line, before the player starts.
#   input-shots   a script's config and screenshots: its screenshots in the
#                 folder of --screenshot, the start-up's first frame too.
#   shots-missing a screenshot of a frame not drawn (the player paused) and
#                 one past the play's end: status 1, each named by its frame.
#   shots-unwritable the folder of --screenshot is missing: status 1, the
#                 script's screenshot and the last frame's named by frame.
#   relative-paths the bundle, user defaults and screenshot given relative
#                 to the folder the player runs in: status 0, the screenshot
#                 there.
#   services-missing, services-bad: without, or with a damaged,
#                 "PlatformServices.json": status 0, and the line saying so
#                 once the player has started (its console is open).
cmake_minimum_required(VERSION 3.25)

# Fails with the complaint unless the PNG has the colours at the points
# (x,y,r,g,b each, within a tolerance of 6).
function(check_colours png complaint)
    execute_process(COMMAND "${CHECK}" "${png}" 6 ${ARGN}
        RESULT_VARIABLE check_status OUTPUT_VARIABLE check_output ERROR_VARIABLE check_errors)
    if(NOT check_status STREQUAL "0")
        message(FATAL_ERROR "${complaint}:\n${check_output}${check_errors}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/defaults")
set(bundle "${WORK}/Bundle")
set(environment ALSOFT_DRIVERS=null)
set(arguments --headless --frames 5 --user-defaults "${WORK}/defaults" --bundle "${bundle}")
set(expected_status 1)
# The demo's plays run on the replayed clock: each frame advances the game
# by the config line's step, so what a frame shows does not depend on how
# long the machine took to draw the frames before it.
set(clock "{\"frame\": 0, \"config\": {\"step\": 0.016666666666666666}}\n")

# Each failure case damages a copy of the bundle.
if(NOT CASE STREQUAL "no-bundle")
    file(COPY "${BUNDLE}/" DESTINATION "${bundle}")
endif()
if(CASE STREQUAL "demo")
    set(expected_status 0)
    file(WRITE "${WORK}/input.jsonl" "${clock}")
    list(APPEND arguments --input "${WORK}/input.jsonl" --screenshot "${WORK}/last-frame.png")
    set(expected_output "Start kestrom from costum hook!.*Renderer: .*Version: +OpenGL ES-CM 1\\.1.*-> applicationWillTerminate\\(\\)")
elseif(CASE STREQUAL "input")
    set(expected_status 0)
    file(WRITE "${WORK}/input.jsonl" "${clock}"
        "{\"frame\": 1, \"lifecycle\": \"applicationWillResignActive\"}\n"
        "{\"frame\": 3, \"lifecycle\": \"applicationDidBecomeActive\"}\n"
        "{\"frame\": 4, \"lifecycle\": \"applicationDidReceiveMemoryWarning\"}\n")
    list(APPEND arguments --input "${WORK}/input.jsonl")
    set(expected_output "-> applicationDidResignActive\\(\\)\n-> applicationDidBecomeActive\\(\\)\n.*WARNING -> applicationDidReceiveMemoryWarning\\(\\)\n.*-> applicationWillTerminate\\(\\)")
elseif(CASE STREQUAL "touch-pad")
    set(expected_status 0)
    # The pad's middle, in points of the 320 x 480 view.
    file(WRITE "${WORK}/input.jsonl" "${clock}"
        "{\"frame\": 2, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [49, 219], \"tapCount\": 1}}\n"
        "{\"frame\": 2, \"screenshot\": \"pressed.png\"}\n"
        "{\"frame\": 3, \"touch\": {\"id\": 1, \"phase\": \"moved\", \"position\": [52, 219], \"tapCount\": 1}}\n")
    list(APPEND arguments --input "${WORK}/input.jsonl" --screenshot "${WORK}/last-frame.png")
    set(expected_output "-> applicationWillTerminate\\(\\)")
elseif(CASE STREQUAL "gui-window")
    set(expected_status 0)
    # From the window's body, below its button, 100 points to the left.
    file(WRITE "${WORK}/input.jsonl" "${clock}"
        "{\"frame\": 2, \"touch\": {\"id\": 1, \"phase\": \"began\", \"position\": [300, 55], \"tapCount\": 1}}\n"
        "{\"frame\": 3, \"touch\": {\"id\": 1, \"phase\": \"moved\", \"position\": [250, 55], \"tapCount\": 1}}\n"
        "{\"frame\": 4, \"touch\": {\"id\": 1, \"phase\": \"moved\", \"position\": [200, 55], \"tapCount\": 1}}\n")
    list(APPEND arguments --input "${WORK}/input.jsonl" --screenshot "${WORK}/last-frame.png")
    set(expected_output "-> applicationWillTerminate\\(\\)")
elseif(CASE STREQUAL "input-refused")
    set(expected_status 2)
    file(WRITE "${WORK}/input.jsonl"
        "{\"frame\": 0, \"config\": {\"seed\": 3}}\n"
        "{\"frame\": 3, \"screenshot\": \"title.png\"}\n")
    list(APPEND arguments --input "${WORK}/input.jsonl")
    set(expected_output "kestrom-player: [^\n]*input.jsonl: line 2: a screenshot needs the --screenshot option")
elseif(CASE STREQUAL "input-shots")
    set(expected_status 0)
    file(WRITE "${WORK}/input.jsonl"
        "{\"frame\": 0, \"config\": {\"step\": 0.05, \"seed\": 3, \"date\": \"2026-03-01\"}}\n"
        "{\"frame\": 0, \"screenshot\": \"first.png\"}\n"
        "{\"frame\": 3, \"screenshot\": \"third.png\"}\n")
    file(MAKE_DIRECTORY "${WORK}/shots")
    list(APPEND arguments --input "${WORK}/input.jsonl" --screenshot "${WORK}/shots/last-frame.png")
    set(expected_output "-> applicationWillTerminate\\(\\)")
elseif(CASE STREQUAL "shots-missing")
    set(expected_status 1)
    file(WRITE "${WORK}/input.jsonl" "${clock}"
        "{\"frame\": 3, \"lifecycle\": \"applicationWillResignActive\"}\n"
        "{\"frame\": 4, \"screenshot\": \"paused.png\"}\n"
        "{\"frame\": 5, \"lifecycle\": \"applicationDidBecomeActive\"}\n"
        "{\"frame\": 6, \"screenshot\": \"drawn.png\"}\n"
        "{\"frame\": 9, \"screenshot\": \"late.png\"}\n")
    file(MAKE_DIRECTORY "${WORK}/shots")
    set(arguments --headless --frames 8 --user-defaults "${WORK}/defaults" --bundle "${bundle}"
        --input "${WORK}/input.jsonl" --screenshot "${WORK}/shots/last-frame.png")
    string(CONCAT expected_output "kestrom-player: frame 4: the screenshot paused.png was not taken: the frame was not drawn \\(the player was paused\\)\n"
        "kestrom-player: frame 9: the screenshot late.png was not taken: the play ended after 8 frames\n")
elseif(CASE STREQUAL "shots-unwritable")
    set(expected_status 1)
    file(WRITE "${WORK}/input.jsonl" "${clock}" "{\"frame\": 3, \"screenshot\": \"third.png\"}\n")
    list(APPEND arguments --input "${WORK}/input.jsonl" --screenshot "${WORK}/no-folder/last-frame.png")
    string(CONCAT expected_output "Failed to store screen shot.*kestrom-player: frame 3: the screenshot third.png could not be written\n"
        "kestrom-player: frame 4 \\(the last\\): the screenshot [^\n]*/no-folder/last-frame.png could not be written\n")
elseif(CASE STREQUAL "relative-paths")
    # Every path relative to where the player runs.
    set(expected_status 0)
    set(arguments --headless --frames 2 --user-defaults defaults --bundle Bundle --screenshot last-frame.png)
    set(expected_output "-> applicationWillTerminate\\(\\)")
elseif(CASE STREQUAL "services-missing")
    set(expected_status 0)
    set(arguments --headless --frames 2 --user-defaults "${WORK}/defaults" --bundle "${bundle}")
    set(expected_output "Start kestrom from costum hook!.*No PlatformServices\\.json in [^\n]*defaults: the services run with their defaults\\.")
elseif(CASE STREQUAL "services-bad")
    set(expected_status 0)
    file(WRITE "${WORK}/defaults/PlatformServices.json" "{\"gameService\": [")
    set(arguments --headless --frames 2 --user-defaults "${WORK}/defaults" --bundle "${bundle}")
    set(expected_output "Start kestrom from costum hook!.*PlatformServices\\.json is not valid \\([^\n]*\\); the services keep their defaults\\.")
elseif(CASE STREQUAL "no-bundle")
    set(expected_output "   no bundle at '")
elseif(CASE STREQUAL "no-data")
    file(REMOVE_RECURSE "${bundle}/Data")
    set(expected_output "   no Data folder in '[^']*/Bundle'\n   mono intialization failed")
elseif(CASE STREQUAL "no-managed")
    file(REMOVE_RECURSE "${bundle}/Data/Managed")
    set(expected_output "   no Managed folder in '[^']*/Bundle/Data'\n   mono intialization failed")
elseif(CASE STREQUAL "no-maindata")
    file(REMOVE "${bundle}/Data/mainData")
    set(expected_output "No mainData file was found, quitting player!.*   engine intialization failed")
elseif(CASE STREQUAL "truncated-maindata")
    execute_process(COMMAND truncate -s 100 "${bundle}/Data/mainData" COMMAND_ERROR_IS_FATAL ANY)
    set(expected_output "   engine intialization failed")
elseif(CASE STREQUAL "damaged-assembly")
    # The size word of the "#Strings" stream header stands just before its name.
    execute_process(COMMAND python3 -c [=[
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.index(b"#Strings\0") - 4
data[at:at + 4] = (1).to_bytes(4, "little")
open(path, "wb").write(data)
]=] "${bundle}/Data/Managed/KestromEngine.dll" COMMAND_ERROR_IS_FATAL ANY)
    set(expected_output "The assembly \"[^\"]*KestromEngine\\.dll\" is damaged: a string index lies past the string heap[^\n]*\n.*   mono intialization failed")
elseif(CASE STREQUAL "damaged-shared-assets")
    set(expected_status 0)
    execute_process(COMMAND truncate -s 100 "${bundle}/Data/sharedassets0.assets" COMMAND_ERROR_IS_FATAL ANY)
    set(expected_output "The serialized file \"sharedassets0.assets\" could not be read: it is damaged or truncated\\.")
elseif(CASE STREQUAL "no-shared-assets")
    set(expected_status 0)
    file(REMOVE "${bundle}/Data/sharedassets0.assets")
    set(expected_output "The shared assets file \"sharedassets0.assets\" of the level \"mainData\" is missing\\.")
elseif(CASE STREQUAL "no-gl")
    # Mesa cannot load its driver, so no OpenGL ES context can be made.
    list(APPEND environment LIBGL_DRIVERS_PATH=${WORK}/no-drivers)
    set(expected_output "   gfx device intialization failed")
elseif(CASE STREQUAL "bad-option")
    set(arguments --frames)
    set(expected_status 2)
    set(expected_output "usage: kestrom-player")
elseif(CASE STREQUAL "help")
    set(arguments --help --bundle "${bundle}")
    set(expected_status 0)
    set(expected_output "^usage: kestrom-player [^\n]*\n[^\n]*--help\\]\n$")
else()
    message(FATAL_ERROR "unknown case ${CASE}")
endif()

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${environment} "${PLAYER}" ${arguments}
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
if(NOT status STREQUAL "${expected_status}")
    message(FATAL_ERROR "${CASE}: status ${status}, expected ${expected_status}\n${output}\n${errors}")
endif()
if(NOT "${output}${errors}" MATCHES "${expected_output}")
    message(FATAL_ERROR "${CASE}: the output does not match '${expected_output}':\n${output}\n${errors}")
endif()

if(CASE STREQUAL "damaged-shared-assets")
    # Said once for the file, not at every lookup that reaches it.
    string(REGEX MATCHALL "could not be read" reports "${output}${errors}")
    list(LENGTH reports report_count)
    if(NOT report_count EQUAL 1)
        message(FATAL_ERROR "the damaged file was reported ${report_count} times:\n${output}\n${errors}")
    endif()
endif()
if(CASE STREQUAL "relative-paths" AND NOT EXISTS "${WORK}/last-frame.png")
    message(FATAL_ERROR "no screenshot in the folder the player ran in")
endif()
if(CASE STREQUAL "demo")
    if(output MATCHES "OpenGLES error|failed to present")
        message(FATAL_ERROR "the frames reported GL errors:\n${output}")
    endif()
    # PNG header: width and height (big-endian) at bytes 16-23, bit depth 8
    # and colour type 2 (RGB) at 24-25.
    file(READ "${WORK}/last-frame.png" header LIMIT 26 HEX)
    string(SUBSTRING "${header}" 32 20 size_and_format)
    if(NOT size_and_format STREQUAL "00000280000003c00802")
        message(FATAL_ERROR "the screenshot is not a 640 x 960 8-bit RGB PNG (IHDR ${size_and_format})")
    endif()
    # Camera background (0.1, 0.2, 0.4). The cube (material colour (0.8, 0.6,
    # 0.3), turned 45 degrees) shows two faces: the left one at N.L = 0.707 to
    # the sun (colour (1, 0.95, 0.85)), the right one turned away. Ambient
    # (0.3, 0.3, 0.35) reaches the device halved: left = colour x (ambient / 2
    # + sun x 0.707) = (175, 126, 59), right = colour x ambient / 2 = (31, 23, 13).
    # Above the cube the one-shot burst of opaque orange sparks (255, 160, 40)
    # covers the emitter's own point: twelve quads of at least half a unit
    # drift far less than that in five frames.
    # Over them the GUI layer draws the caption "KESTROM DEMO" in the
    # built-in font, pixel-correct and centred at the top (white strokes of
    # the K and E, the camera's colour between letters), and the nine-slice
    # panel at the bottom (400 x 120 pixels from (120, 785) in the
    # screenshot): its 8-pixel gold border, 1-pixel dark rim and dark middle
    # unstretched by the slicing.
    # Between the sparks and the cube a row of five sprites drawn by one
    # batch manager, each a cell of the sprite atlas (red (230, 77, 51),
    # green (51, 179, 77), blue (51, 102, 230)) with the camera's colour
    # between them; left of the cube's lower corner a state sprite showing its
    # still image, the blue cell.
    # Left of the cube's upper corner the touch pad, a sprite control showing
    # the green cell, untouched.
    # Top right, the GUILayout window of the demo's scripts: its dark body
    # (the skin's window image over the camera's colour) and its grey
    # button, the camera's colour just left of it.
    # Top left, two radio buttons under one parent, the first on (green
    # cell), the second off (red); below them a scroll list of three items
    # (red, green, blue) whose window cuts the third in half, the camera's
    # colour where its other half would be. Top right, a progress bar at 0.6
    # (green, then the half-transparent white cell over the camera's colour)
    # and the slider the list drives, its red knob at the track's start.
    # Below the cube's right corner the state toggle in its first state, red.
    # Between cube and panel the sprite text label, pixel-perfect in the
    # bitmap font rasterised from DejaVu Sans: the top bar of its white "S"
    # and of its "D", coloured (1, 0.816, 0.25) by a tag, the camera's colour
    # above the label.
    check_colours("${WORK}/last-frame.png" "the last frame's colours are wrong"
            20,20,26,51,102 620,940,26,51,102 250,480,175,126,59 390,480,31,23,13 320,134,255,160,40
            256,85,255,255,255 267,88,255,255,255 270,80,255,255,255 264,84,26,51,102
            120,845,120,90,20 124,845,230,190,70 320,788,230,190,70 320,845,40,50,90 118,845,26,51,102
            98,300,230,77,51 209,300,51,179,77 320,300,51,102,230 542,300,51,179,77 153,300,26,51,102
            98,591,51,102,230 65,470,51,179,77
            118,670,255,255,255 335,669,255,208,64 320,650,26,51,102
            440,110,53,55,60 460,82,89,89,89 425,60,26,51,102
            56,78,51,179,77 150,78,230,77,51 70,183,230,77,51 150,183,51,179,77 214,183,51,102,230
            250,183,26,51,102 460,175,51,179,77 590,175,140,153,178 448,222,230,77,51 430,605,230,77,51)
endif()
if(CASE STREQUAL "input-refused" AND output MATCHES "registered mono modules")
    message(FATAL_ERROR "the player started on a refused script:\n${output}")
endif()
if(CASE STREQUAL "shots-missing")
    # Only the drawn frame's screenshot, and the last frame's.
    check_colours("${WORK}/shots/drawn.png" "the drawn frame's screenshot is missing or wrong" 20,20,26,51,102)
    check_colours("${WORK}/shots/last-frame.png" "the last frame's screenshot is missing or wrong" 20,20,26,51,102)
    if(EXISTS "${WORK}/shots/paused.png")
        message(FATAL_ERROR "a frame the paused player did not draw was shot under the paused frame's name")
    endif()
endif()
if(CASE STREQUAL "input-shots")
    # The demo's camera colour in the corner of each.
    foreach(shot first third last-frame)
        check_colours("${WORK}/shots/${shot}.png" "the screenshot ${shot}.png is missing or wrong" 20,20,26,51,102)
    endforeach()
endif()
if(CASE STREQUAL "gui-window")
    # The button 200 pixels left of where it started; the camera's colour
    # where the window's body was.
    check_colours("${WORK}/last-frame.png" "the GUI window did not follow the drag" 260,82,89,89,89 600,110,26,51,102)
endif()
if(CASE STREQUAL "touch-pad")
    # The pressed pad: its green cell times the gold tint (1, 0.75, 0.2).
    check_colours("${WORK}/last-frame.png" "the touch pad did not answer the touch" 65,470,51,134,15)
    check_colours("${WORK}/pressed.png" "the shot of the touch's frame shows the frame before" 65,470,51,134,15)
endif()
file(REMOVE_RECURSE "${WORK}")
