-- The in-game loading screen, built once at start-up with the loading screen
-- as the current window: for now a plain backdrop the size of the screen.
-- The loading screen stays hidden until something shows it.

Window { name = "loadingbackdrop", x = 0, y = 0, w = kMax, h = kMax }()
