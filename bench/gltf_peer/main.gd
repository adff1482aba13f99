# The same-work peer's behaviour: the game's exported arena drawn through its own camera, a label
# that changes; quits after PEER_FRAMES frames and logs each frame's milliseconds.
extends Spatial

var max_frames := 900
var frames := 0
var last_usec := 0
var times := []
var start_ns := 0

func _env_int(name: String, fallback: int) -> int:
	var v := OS.get_environment(name)
	return int(v) if v != "" else fallback

func _find_camera(n: Node) -> Node:
	if n is Camera:
		return n
	for c in n.get_children():
		var found = _find_camera(c)
		if found:
			return found
	return null

# The game's surfaces take their colours from their vertices times their material's; Godot's
# importer keeps the vertex colours but leaves them out of the albedo unless told.
func _use_vertex_colours(n: Node) -> void:
	if n is MeshInstance and n.mesh:
		for i in range(n.mesh.get_surface_count()):
			var m = n.mesh.surface_get_material(i)
			if m is SpatialMaterial:
				m.vertex_color_use_as_albedo = true
	for c in n.get_children():
		_use_vertex_colours(c)

func _ready() -> void:
	max_frames = _env_int("PEER_FRAMES", 900)
	start_ns = _env_int("PEER_START_NS", 0)
	var arena: PackedScene = load("res://arena.glb")
	if arena == null:
		printerr("no res://arena.glb: export it with dialbrawl --export-gltf and import it first")
		get_tree().quit(2)
		return
	var scene := arena.instance()
	add_child(scene)
	_use_vertex_colours(scene)
	var cam = _find_camera(scene)
	if cam:
		cam.current = true
	VisualServer.connect("frame_post_draw", self, "_on_frame_post_draw")

func _on_frame_post_draw() -> void:
	if frames == 1 and start_ns > 0:
		print("first frame drawn at %.1f ms" % (OS.get_system_time_msecs() - start_ns / 1000000.0))

func _process(_delta: float) -> void:
	var now := OS.get_ticks_usec()
	if last_usec != 0:
		times.append((now - last_usec) / 1000.0)
	last_usec = now
	frames += 1
	if frames % 10 == 0:
		$HUD/Label.text = "Stage 1  %d" % frames
	if frames >= max_frames:
		_finish()

func _finish() -> void:
	if OS.get_environment("PEER_STATS") != "":
		print("draw calls %d, vertices %d, objects %d in the last frame" % [
			Performance.get_monitor(Performance.RENDER_DRAW_CALLS_IN_FRAME),
			Performance.get_monitor(Performance.RENDER_VERTICES_IN_FRAME),
			Performance.get_monitor(Performance.RENDER_OBJECTS_IN_FRAME)])
	var path := OS.get_environment("PEER_FRAME_LOG")
	if path != "":
		var f := File.new()
		if f.open(path, File.WRITE) == OK:
			for ms in times:
				f.store_line("%.3f" % ms)
			f.close()
	var shot := OS.get_environment("PEER_SHOT")
	if shot != "":
		yield(VisualServer, "frame_post_draw")
		var img := get_viewport().get_texture().get_data()
		img.flip_y()
		img.save_png(shot)
	get_tree().quit()
