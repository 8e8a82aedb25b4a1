; The waits of status_rows with a sprite 0 hit on the way in every frame.
SPRITE0_ROW = 61
.include "status_rows.s"
