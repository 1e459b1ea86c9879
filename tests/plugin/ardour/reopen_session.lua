-- Opens the test session, lets every plug-in restore its state, saves it again and closes it.
AudioEngine:set_backend("None (Dummy)", "", "")
assert(load_session(os.getenv("SESSION_DIR"), "amp-session"), "session not loaded")
Session:save_state("", false, false, false, false, false)
close_session()
