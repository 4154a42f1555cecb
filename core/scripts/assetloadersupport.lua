-- Support functions of asset loader group files. A group file holds a
-- table of masks ("folder/*" adds a tree, "-folder/skip/*" takes one out),
-- nested tables and functions; Load walks it in order.

function DoAddFiles(files, exclude, recurse)
	file = GetNextFile(files, "", recurse)
	while file ~= "" do
		_AddFiles(file, exclude, false)
		file = GetNextFile(files, file, recurse)
	end
end

function CleanFiles(files)
	return (string.gsub(files, "%*$", ""))
end

function Add(files) DoAddFiles(CleanFiles(files), false, false) end
function AddTree(files) DoAddFiles(CleanFiles(files), false, true) end
function Exclude(files) DoAddFiles(CleanFiles(files), true, false) end
function ExcludeTree(files) DoAddFiles(CleanFiles(files), true, true) end

-- The images a table names go into one texture atlas, called t.name.
function AsAtlas(t)
	return function()
		_StartAtlas(t.name or "")
		Load(t)
		_EndAtlas()
	end
end

-- Masks in tables are always recursive.
function HandleMask(mask)
	local exclude = false
	if string.sub(mask, 1, 1) == "-" then
		exclude = true
		mask = string.sub(mask, 2)
	end
	DoAddFiles(CleanFiles(mask), exclude, true)
end

function Load(t)
	for _, entry in ipairs(t) do
		if type(entry) == "table" then
			Load(entry)
		elseif type(entry) == "function" then
			entry()
		else
			HandleMask(entry)
		end
	end
end

--[[ An example group file:
level1 = {
	"levels/level1/*",
	"-levels/level1/unused/*",
	AsAtlas { name = "level1atlas", "levels/level1/items/*" },
}
]]
