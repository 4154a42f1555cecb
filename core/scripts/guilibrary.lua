-- The GUI library: run once in the GUI script after its bindings are
-- registered. It defines the constants and functions that screen scripts and
-- dialog files are written with: window descriptions and styles, the modal
-- dialog flow, the message wait, wrappers around bindings, animation
-- timeline commands and do-nothing versions of other platforms' functions.
--
-- The engine passes one argument: true when the GUI coroutine has a C stack
-- of its own, so that a command run protected may still wait inside.
--
-- Globals that may be unset when read (the engine's gDialogWidth and
-- gDialogHeight, a dialog's gReturnValue) are read with rawget, so that a
-- script's metatable on the globals (strict globals) takes no part.
local protectedCommandsMayWait = ...

-- Alignment
kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8
kNoWrap = 16
kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

-- Button types; kDefault aligns a button's text as its type does by default.
kPush = 0
kToggle = 1
kRadio = 2
kDefault = 128

-- Layers and layout codes
kAllLayers = -1
kCenter = 80000
kMax = 160000

-- Message types
kGeneric = 0
kCloseWindow = 1
kDefaultAction = 2
kButtonPress = 3
kPressAnyKey = 4
kQuitNow = 5
kModalClosed = 6
kTextEditChanged = 7
kCommandOnly = 8
kSliderValChanged = 9
kSliderMouseUp = 10
kSliderPageUp = 11
kSliderPageDown = 12
kLowMemoryWarning = 13
kUserMessageBase = 1000

-- Game-state keys
kCmdLine = "cmdline"
kLevel = "level"
kSubLevel = "sublevel"
kPause = "pause"
kMute = "mute"
kBreakNow = "breaknow"
kScore = "score"
kGameMode = "gamemode"
kGameOver = "gameover"
kSystemMode = "systemmode"

-- Configuration keys for GetConfig
kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

-- Animation timelines
kTimePause = -1
kTimeDefault = -2

gDeferredCommand = nil
gReturnValue = nil
idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0
gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}
gAnimData = {}

local pendingUnloads = {}

-- Colours: arrays of four numbers 0-1.

function Color( r, g, b, a )
  local alpha = 1
  if a then alpha = a / 255 end
  return { r / 255, g / 255, b / 255, alpha }
end

function FColor( r, g, b, a )
  return { r, g, b, a or 1 }
end

-- Window descriptions

-- Makes a description by running f( t ), then after(), if given. A
-- description that fails leaves nothing behind: the window stack and the
-- window tree are put back as they were, and after() runs, before its error
-- goes on. Where a protected call would stop a description from waiting
-- inside (a coroutine without a C stack of its own, see RunCommand), it is
-- made plainly.
local function Describe( f, t, after )
  if not protectedCommandsMayWait and coroutine.running() ~= nil then
    f( t )
    if after then after() end
    return
  end
  local stackSize = _WindowStackSize()
  local mark = _BeginDescription()
  local ok, message = pcall( f, t )
  _EndDescription( stackSize, mark, ok )
  if after then after() end
  if not ok then
    error( message, 0 )
  end
end

local function CreateWindow( t )
  GenericCreate( t )
  MakeDialog( t )
end

function DoWindow( t )
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  Describe( CreateWindow, t )
  PopWindow()
end

local function MakeElements( t )
  if type( t.name ) == "string" and t.name ~= "" then
    SetWindowName( t.name )
  end
  for _, element in ipairs( t ) do
    element()
  end
end

-- A default style an element sets holds for the rest of the description.
function MakeDialog( t )
  local style = gCurrentDefaultStyle
  Describe( MakeElements, t, function() gCurrentDefaultStyle = style end )
  local typename = t.typename
  if typename ~= nil then
    PostCreate( t, typename )
  end
end

-- Called by each window type's constructor.
function Creating( type, table )
end

function CustomCreator( s )
end

function Group( t )
  return function() MakeDialog( t ) end
end

function FitToChildren()
  return function() DoFitToChildren() end
end

function SelectLayer( layer )
  return function() DoSelectLayer( layer ) end
end

function SetBeginGroup( style )
  gBeginGroup = 1
end

function BeginGroup()
  return function() SetBeginGroup() end
end

function SetDefault( default )
  return function() end
end

function Push( window )
  table.insert( gParent, 1, window )
end

function Pop()
  table.remove( gParent, 1 )
end

function DistributeX( n )
  local divisor = n + 1
  local size = rawget( _G, "gDialogWidth" )
  local d = {}
  for i = 1, n do
    d[i] = ( i / divisor ) * size
  end
  return d
end

function DistributeY( n )
  local divisor = n + 1
  local size = rawget( _G, "gDialogHeight" )
  local d = {}
  for i = 1, n do
    d[i] = ( i / divisor ) * size
  end
  return d
end

-- Styles: a window key missing from a description is sought in the current
-- default style and along its "parent" chain.

function SetDefaultStyle( style )
  gCurrentDefaultStyle = style
end

function SetStyle( style )
  return function() SetDefaultStyle( style ) end
end

function AppendStyle( style )
  return function()
    style.parent = gCurrentDefaultStyle
    SetDefaultStyle( style )
  end
end

function ModifyStyle( style )
  return function()
    for key, value in pairs( style ) do
      gCurrentDefaultStyle[key] = value
    end
  end
end

function PopStyle()
  return function()
    if gCurrentDefaultStyle.parent then
      gCurrentDefaultStyle = gCurrentDefaultStyle.parent
    end
  end
end

function GetTag( tab, tag, ... )
  local value = tab[tag]
  if value ~= nil then
    return value
  end
  if select( "#", ... ) == 0 then
    return GetTag( gCurrentDefaultStyle, tag, true )
  end
  if tab.parent then
    return GetTag( tab.parent, tag, true )
  end
  return nil
end

-- Messages and deferred calls

-- Runs a command for WaitForMessage. An error is reported and the wait goes
-- on. Where a protected call would stop the command from waiting itself (a
-- coroutine without a C stack of its own), the command is called plainly.
local function RunCommand( command )
  if not protectedCommandsMayWait then
    return command()
  end
  local ok, result = pcall( command )
  if not ok then
    _ALERT( result )
    return nil
  end
  return result
end

function WaitForMessage( delay, deferQueue )
  while true do
    if not deferQueue and #gMessageQueue > 0 then
      -- A click queued while the script was busy left its command and its
      -- message: the command runs before the message is returned.
      if #gCommandQueue > 0 then
        gYieldResult = RunCommand( table.remove( gCommandQueue ) )
      else
        return table.remove( gMessageQueue )
      end
    else
      -- Without a delay the wait has no timeout: the binding counts its
      -- arguments, and a nil passed on would be a delay of 0.
      local message, command
      if delay == nil then
        message, command = HandleGetMessage()
      else
        message, command = HandleGetMessage( delay )
      end
      if command then
        gYieldResult = RunCommand( command )
      elseif #gCommandQueue > 0 then
        gYieldResult = RunCommand( table.remove( gCommandQueue ) )
        if message then
          table.insert( gMessageQueue, message )
        end
      else
        return message
      end
    end
  end
end

function FlushMessages()
  while HandleGetMessage( 1 ) do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

function Yield( ... )
  return coroutine.yield( ... )
end

-- Each runs its binding outside the coroutine and returns its result.

function StartMovie( movie, translate, allowinput )
  DebugOut( "StartMovie: Movie:" .. tostring( movie ) .. " Translate:" .. tostring( translate ) ..
            "  AllowInput:" .. tostring( allowinput ) )
  gDeferredCommand = function() return _StartMovie( movie, translate, allowinput ) end
  local xResult = Yield()
  DebugOut( "StartMovie xResult = " .. tostring( xResult ) )
  return xResult
end

function IsMoviePlaying()
  gDeferredCommand = function() return _IsMoviePlaying() end
  return Yield()
end

function SetMovieVariable( name, value )
  gDeferredCommand = function() return _SetMovieVariable( name, value ) end
  return Yield()
end

function GetMovieVariable( name, default )
  gDeferredCommand = function() return _GetMovieVariable( name, default ) end
  return Yield()
end

-- Dialog flow

function WaitForCloseMessage( id )
  -- A dialog that closed while another was awaited is already remembered.
  while not gClosedWindows[id] do
    local message = WaitForMessage()
    if message ~= nil then
      gLastMessage = message
      if message.type == kModalClosed then
        if message.name == id then
          return
        end
        gClosedWindows[message.name] = true
      end
    end
  end
  gClosedWindows[id] = nil
end

local function TakeReturnValue()
  local value = rawget( _G, "gReturnValue" )
  gReturnValue = nil
  return value
end

function DoModal( fileToRead )
  local id = PushModal( fileToRead )
  ReadFile( fileToRead )
  DoFitToChildren()
  WaitForCloseMessage( id )
  return TakeReturnValue()
end

function DisplayDialog( t )
  local script = t[1]
  if script == nil or script == "" then
    DebugOut( "DisplayDialog called with empty script; aborting" )
    return
  end
  local id = PushModal( script )
  gDialogTable = t
  ReadFile( script )
  WaitForCloseMessage( id )
  return TakeReturnValue()
end

function DoMainWindow( fileToRead )
  PushModal( fileToRead )
  local depth = GetWindowDepth()
  ReadFile( fileToRead )
  DoFitToChildren()
  repeat
    gLastMessage = WaitForMessage()
  until GetWindowDepth() < depth
end

function ModalReturn( value )
  gReturnValue = value
end

function CloseWindow( param )
  PostMessage( CreateCloseMessage() )
  if param then
    ModalReturn( param )
  end
end

function PopModal( r )
  DoPopModal( r )
end

function SwapToModal( name )
  ClearModalChildren()
  ReadFile( name )
  DoFitToChildren()
end

function Pause( time, waitForKey )
  local endTime = GetTimer() + time
  while GetTimer() < endTime do
    local message = WaitForMessage( endTime - GetTimer(), true )
    if message ~= nil then
      if message.type == kPressAnyKey and waitForKey then
        return
      end
      table.insert( gMessageQueue, message )
    end
  end
end

function DisplaySplash( splashMovie, splashGraphic, time )
  local id = PushModal( "DisplaySplash" )
  local translate = GetTag( {}, "translate" ) or false
  local allowInput = GetTag( {}, "allowInput" ) or false
  local inMovie = StartMovie( splashMovie, translate, allowInput )
  local endTime = GetTimer() + time
  local currentTime = GetTimer()
  local disableAbort = GetTag( {}, "disableAbort" ) or false

  if not inMovie then
    local overlay = GetTag( {}, "splashoverlay" ) or Group {}
    if splashGraphic == nil then
      return
    end
    MakeDialog { Bitmap { name = "splashimage", image = splashGraphic, autoscale = true, overlay } }
    UpdateWindow()
    Pause( 50 )
    UpdateWindow()
    Pause( 50 )
  else
    time = 50
  end

  if inMovie or ImageLoaded( "splashimage" ) then
    while true do
      local message = WaitForMessage( 1 )
      local deltaTime = GetTimer() - currentTime
      currentTime = GetTimer()
      if deltaTime > 500 then
        -- The game stalled: the splash still gets its full time.
        endTime = GetTimer() + time
      end
      if not inMovie and currentTime > endTime then
        DebugOut( "timeout!" )
        break
      elseif message ~= nil then
        if message.type == kCloseWindow then
          DebugOut( "message == kCloseWindow" )
          break
        elseif message.type == kModalClosed then
          if message.name == id then
            DebugOut( "message == kModalClosed" )
            break
          end
          gClosedWindows[message.name] = true
        elseif message.type == kPressAnyKey and not disableAbort then
          break
        end
      end
      if inMovie and not IsMoviePlaying() then
        break
      end
    end
  end

  if inMovie then
    StopMovie()
  end
  PopModal( id )
end

-- Wrappers

function ReadFile( fileToRead )
  return dofile( fileToRead )
end

function SetFocus( name )
  RealSetFocus( name )
end

function GetString( id, p1, p2, p3, p4, p5 )
  local function Text( p )
    if p == nil then return "" end
    return tostring( p )
  end
  return _GetString( id, Text( p1 ), Text( p2 ), Text( p3 ), Text( p4 ), Text( p5 ) )
end

function SetBitmap( name, image, scale )
  _SetBitmap( name, image, scale or 1 )
end

function SetState( key, value )
  if type( value ) == "boolean" then
    value = value and 1 or 0
  end
  _SetState( tostring( key ), tostring( value ) )
end

function RegisterHotkey( hotkey, buttonName )
  if hotkey and buttonName then
    _RegisterHotkey( hotkey, buttonName )
  end
end

-- Each closure keeps its own arguments, so a queued closure runs with the
-- arguments it was made with.
function GetClosure( f, ... )
  local args = { ... }
  return function() return f( toparams( args ) ) end
end

function Load( spec, t )
  _Load( spec, t or "" )
end

function Unload( spec, t )
  _Unload( spec, t or "" )
end

function DelayedUnload( spec, t )
  table.insert( pendingUnloads, { spec, t } )
end

function Flush()
  for _, entry in ipairs( pendingUnloads ) do
    Unload( entry[1], entry[2] )
  end
  pendingUnloads = {}
end

-- Animation timelines: thisAnim is the running instance's entry of
-- gAnimData; the playback reads switchtotimeline and jumpto afterwards.

function Gosub( timeline, keyframe )
  table.insert( thisAnim.stack, thisAnim.current )
  thisAnim.switchtotimeline = timeline
  if keyframe ~= nil then
    thisAnim.jumpto = keyframe
  end
end

function Returnsub()
  local stack = thisAnim.stack
  local entry = stack[#stack]
  if entry == nil then
    _ALERT( "Error! Animation stack empty, but Returnsub() was called!" )
    return
  end
  table.remove( stack )
  thisAnim.switchtotimeline = entry.a
  thisAnim.jumpto = entry.kf + 1
end

function GotoFrame( keyframe )
  thisAnim.jumpto = keyframe
end

function GotoTimeline( timeline, keyframe )
  thisAnim.switchtotimeline = timeline
  if keyframe ~= nil then
    thisAnim.jumpto = keyframe
  end
end

-- Functions of other platforms

local function Nothing() end

FB_SetState = Nothing
Facebook_PostNewsStream = Nothing
Facebook_PostPhoto = Nothing
Facebook_FriendList = Nothing
FBPauseAudio = Nothing
Facebook_TriggerMedalPopup = Nothing
Facebook_StartLogin = Nothing
Facebook_UpdateLogin = Nothing
Facebook_StopLogin = Nothing
Facebook_StartLogout = Nothing
Facebook_UpdateLogout = Nothing
Facebook_StopLogout = Nothing
Facebook_IsLoggedIn = Nothing
Facebook_SaveCurrentUser = Nothing
Facebook_LogoutCurrentUser = Nothing
Facebook_RemoveRequest = Nothing
SetGlobalIntPreference = Nothing
CommitQueuedSaves = Nothing

function FB_GetScreenWidth() return 0 end
function FB_GetScreenHeight() return 0 end
function FB_GetTopModalWindow() return "" end
function IsModalWindowOpen() return false end
function GetModalWindowTime() return 0 end
function Facebook_IsVersionTwo() return false end
function GetGlobalIntPreference() return 0 end
