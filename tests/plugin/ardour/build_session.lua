-- Builds the test session in SESSION_DIR: a mono track with strict I/O (what Ardour's add-track
-- dialog gives), a mono track with flexible I/O and a stereo track, each playing the same 1 kHz
-- test sine through the plug-in with "Amp1 Gain" changed, and a stereo track whose plug-in is
-- bypassed. The sine is the test-signal generator's output bounced into a region that starts at
-- MATERIAL_START, so that every track plays the same samples at the same place on the timeline.
AudioEngine:set_backend("None (Dummy)", "", "")
assert(create_session(os.getenv("SESSION_DIR"), "amp-session", 48000), "session not created")

local materialStart = tonumber(os.getenv("MATERIAL_START"))
local materialLength = tonumber(os.getenv("MATERIAL_LENGTH"))
local changedGain = tonumber(os.getenv("CHANGED_GAIN"))

local function newTrack(name, channels, strict)
  local track = Session:new_audio_track(channels, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true, false):front()
  track:set_strict_io(strict)
  return track
end

-- The plug-in parameter of that label, as Ardour numbers them.
local function parameterIndex(proc, label)
  local plugin = proc:to_insert():plugin(0)
  for i = 0, plugin:parameter_count() - 1 do
    if plugin:parameter_label(i) == label then return i end
  end
  error("no parameter " .. label)
end

local source = newTrack("Material", 1, true)
local generator = ARDOUR.LuaAPI.new_plugin(Session, "http://gareus.org/oss/lv2/testsignal", ARDOUR.PluginType.LV2, "")
assert(not generator:isnil(), "the x42 test-signal generator is not installed")
source:add_processor_by_index(generator, 0, nil, true)
local material = source:bounce_range(0, materialLength, ARDOUR.InterThreadInfo(), generator, true, "material")
assert(not material:isnil(), "the test signal was not bounced")
source:mute_control():set_value(1, PBD.GroupControlDisposition.NoGroup)

local tracks = {
  { name = "MonoStrict", channels = 1, strict = true },
  { name = "MonoFlexible", channels = 1, strict = false },
  { name = "Stereo", channels = 2, strict = true },
  { name = "Bypassed", channels = 2, strict = true, bypassed = true },
}
for _, t in ipairs(tracks) do
  local track = newTrack(t.name, t.channels, t.strict)
  track:playlist():add_region(material, Temporal.timepos_t(materialStart), 1, false)
  local amp = ARDOUR.LuaAPI.new_plugin(Session, "Orvo Sonorum - Tavish Orrin", ARDOUR.PluginType.VST3, "")
  assert(not amp:isnil(), "the plug-in was not found in ~/.vst3")
  track:add_processor_by_index(amp, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param(amp, parameterIndex(amp, "Amp1 Gain"), changedGain)
  if t.bypassed then ARDOUR.LuaAPI.set_processor_param(amp, parameterIndex(amp, "Bypass"), 1) end
  local insert = amp:to_insert()
  print(string.format("%s: track %d in, plug-in %d in %d out, latency %d", t.name, track:n_inputs():n_audio(),
                      insert:input_streams():n_audio(), insert:output_streams():n_audio(), amp:signal_latency()))
end

Session:save_state("", false, false, false, false, false)
close_session()
