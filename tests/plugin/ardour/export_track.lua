-- Opens the test session and exports the master bus with only TRACK heard, from the session's
-- start to EXPORT_END, as 32-bit float WAV into EXPORT_DIR/TRACK.wav; prints the track's
-- "Amp1 Gain" as the plug-in reports it. One export per process: Ardour 7.3 can crash in its own
-- code when one process runs several.
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(os.getenv("SESSION_DIR"), "amp-session"), "session not loaded")

local name = os.getenv("TRACK")
for track in Session:get_tracks():iter() do
  track:mute_control():set_value(track:name() == name and 0 or 1, PBD.GroupControlDisposition.NoGroup)
  if track:name() == name then
    local amp = track:nth_plugin(0)
    local plugin = amp:to_insert():plugin(0)
    for i = 0, plugin:parameter_count() - 1 do
      if plugin:parameter_label(i) == "Amp1 Gain" then
        print(string.format("Amp1 Gain %.4f", ARDOUR.LuaAPI.get_processor_param(amp, i)))
      end
    end
  end
end

local export = Session:simple_export()
assert(export:set_preset("3f0b5c1e-8d7a-4c2b-9e61-5a4d2c7b9f10"), "the float WAV export preset is missing")
export:set_name(name)
export:set_folder(os.getenv("EXPORT_DIR"))
export:set_range(0, tonumber(os.getenv("EXPORT_END")))
assert(export:run_export(), "the export failed")
close_session()
